#include "rk27panel/ui/trend_view.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <algorithm>
#include <limits>

#include "rk27panel/model/trend_scale.h"

namespace rk27panel {
namespace {

constexpr int kValueTicks = 6;
// Ticks closer than this many label heights would overlap their labels.
constexpr double kTickSpacingInLabels = 1.5;
constexpr int kChartMargin = 4;
constexpr int kTimeTicks = 7;
// The newest runs of a tag that are drawn; a tag that comes and goes faster leaves the older
// ones to the export.
constexpr size_t kMaxRunsShown = 64;

}  // namespace

TrendView::TrendView(TrendSamples* samples, QWidget* parent) : QWidget(parent), samples_(samples) {
  chart_ = new QtCharts::QChart;
  // Beside the plot, which the panel gives more width than height.
  chart_->legend()->setAlignment(Qt::AlignRight);
  chart_->setMargins(QMargins(kChartMargin, kChartMargin, kChartMargin, kChartMargin));
  // Axis labels in the user's number form.
  chart_->setLocalizeNumbers(true);
  auto* view = new QtCharts::QChartView(chart_);
  view->setRenderHint(QPainter::Antialiasing);

  auto* tools = new QToolBar;
  tools->addAction(tr("Plot selected tags"), this, &TrendView::PlotSelected);
  tools->addAction(tr("Clear"), samples_, &TrendSamples::Clear);
  tools->addAction(tr("Export CSV..."), this, &TrendView::Export);

  connect(samples_, &TrendSamples::SeriesChanged, this, &TrendView::RebuildSeries);
  connect(samples_, &TrendSamples::Sampled, this, &TrendView::ShowSamples);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(view);
}

void TrendView::RebuildSeries() {
  chart_->removeAllSeries();
  plots_.clear();
  // Fresh axes for the new series: a time axis that was shown without a series keeps no labels.
  for (QtCharts::QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }
  valueAxes_.clear();
  units_.clear();
  timeAxis_ = new QtCharts::QDateTimeAxis;
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  for (const TrendSeries& s : samples_->Series()) {
    if (units_.contains(s.unit)) continue;
    auto* axis = new QtCharts::QValueAxis;
    axis->setTitleText(s.unit);
    // Left, right, left...: each unit beside the lines it measures.
    chart_->addAxis(axis, units_.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    units_ << s.unit;
    valueAxes_.push_back(axis);
  }
  for (const TrendSeries& s : samples_->Series()) {
    Plot plot;
    plot.axis = valueAxes_[static_cast<size_t>(units_.indexOf(s.unit))];
    QtCharts::QLineSeries* first = AddRun(&plot);
    first->setName(s.Label());
    plots_.push_back(plot);
  }
  ShowSamples();
}

QtCharts::QLineSeries* TrendView::AddRun(Plot* plot) {
  auto* line = new QtCharts::QLineSeries;
  chart_->addSeries(line);
  line->attachAxis(timeAxis_);
  line->attachAxis(plot->axis);
  if (!plot->runs.empty()) {
    // The tag's later runs take its colour and leave the legend to its first.
    line->setColor(plot->runs.front()->color());
    for (QtCharts::QLegendMarker* marker : chart_->legend()->markers(line)) {
      marker->setVisible(false);
    }
  }
  plot->runs.push_back(line);
  return line;
}

void TrendView::ShowSamples() {
  const std::vector<TrendSeries>& series = samples_->Series();
  std::vector<double> low(valueAxes_.size(), std::numeric_limits<double>::max());
  std::vector<double> high(valueAxes_.size(), std::numeric_limits<double>::lowest());
  qint64 first = std::numeric_limits<qint64>::max();
  qint64 last = std::numeric_limits<qint64>::lowest();
  for (size_t i = 0; i < series.size() && i < plots_.size(); ++i) {
    std::vector<QVector<QPointF>> runs = series[i].Runs();
    if (runs.size() > kMaxRunsShown) runs.erase(runs.begin(), runs.end() - kMaxRunsShown);
    Plot& plot = plots_[i];
    while (plot.runs.size() < runs.size()) AddRun(&plot);
    const size_t axis = static_cast<size_t>(units_.indexOf(series[i].unit));
    for (size_t r = 0; r < plot.runs.size(); ++r) {
      const QVector<QPointF> points = r < runs.size() ? runs[r] : QVector<QPointF>();
      plot.runs[r]->replace(points);
      // A reading between two gaps is a point of its own, as no line reaches it.
      plot.runs[r]->setPointsVisible(points.size() == 1);
      for (const QPointF& p : points) {
        low[axis] = std::min(low[axis], p.y());
        high[axis] = std::max(high[axis], p.y());
      }
      if (points.isEmpty()) continue;
      first = std::min(first, static_cast<qint64>(points.front().x()));
      last = std::max(last, static_cast<qint64>(points.back().x()));
    }
  }
  if (first > last) return;  // no samples, and so nothing to scale
  const int offset = QDateTime::fromMSecsSinceEpoch(last).offsetFromUtc();
  const TimeScale time = NiceTimeScale(first, last, kTimeTicks, offset);
  timeAxis_->setFormat(time.format);
  timeAxis_->setTickCount(time.ticks);
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(time.min),
                      QDateTime::fromMSecsSinceEpoch(time.max));
  for (size_t a = 0; a < valueAxes_.size(); ++a) {
    if (low[a] > high[a]) continue;
    const double labelHeight = QFontMetrics(valueAxes_[a]->labelsFont()).height();
    const int fit =
        static_cast<int>(chart_->plotArea().height() / (kTickSpacingInLabels * labelHeight)) + 1;
    const ValueScale scale = NiceValueScale(low[a], high[a], std::min(kValueTicks, fit));
    valueAxes_[a]->setRange(scale.min, scale.max);
    valueAxes_[a]->setTickCount(scale.ticks);
    valueAxes_[a]->setLabelFormat(QStringLiteral("%.%1f").arg(scale.decimals));
  }
}

void TrendView::Export() {
  const QString suggested = samples_->SuggestedFileName(plant_, QDateTime::currentDateTime());
  const QString path = QFileDialog::getSaveFileName(this, tr("Export trend"), suggested,
                                                    tr("CSV files (*.csv);;All files (*)"));
  if (path.isEmpty()) return;
  QString error;
  emit Message(samples_->ExportCsv(path, &error) ? tr("samples saved to %1").arg(path) : error);
}

}  // namespace rk27panel
