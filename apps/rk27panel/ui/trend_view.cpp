#include "rk27panel/ui/trend_view.h"

#include <QFileDialog>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <algorithm>
#include <limits>

namespace rk27panel {
namespace {

// A flat line still gets a visible band around it.
constexpr double kFlatMargin = 1;
constexpr double kMarginShare = 0.05;
constexpr int kTimeTicks = 5;
constexpr double kMinTimeSpanMs = 1000;

}  // namespace

TrendView::TrendView(TrendSamples* samples, QWidget* parent) : QWidget(parent), samples_(samples) {
  chart_ = new QtCharts::QChart;
  chart_->legend()->setAlignment(Qt::AlignRight);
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
  lines_.clear();
  // Fresh axes for the new series: a time axis that was shown without a series keeps no labels.
  for (QtCharts::QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }
  timeAxis_ = new QtCharts::QDateTimeAxis;
  timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
  timeAxis_->setTickCount(kTimeTicks);
  valueAxis_ = new QtCharts::QValueAxis;
  for (const TrendSeries& s : samples_->Series()) {
    auto* line = new QtCharts::QLineSeries;
    line->setName(s.name);
    chart_->addSeries(line);
    lines_.push_back(line);
  }
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  chart_->addAxis(valueAxis_, Qt::AlignLeft);
  for (QtCharts::QLineSeries* line : lines_) {
    line->attachAxis(timeAxis_);
    line->attachAxis(valueAxis_);
  }
  ShowSamples();
}

void TrendView::ShowSamples() {
  const std::vector<TrendSeries>& series = samples_->Series();
  double low = std::numeric_limits<double>::max();
  double high = std::numeric_limits<double>::lowest();
  double first = std::numeric_limits<double>::max();
  double last = std::numeric_limits<double>::lowest();
  for (size_t i = 0; i < series.size() && i < lines_.size(); ++i) {
    const QVector<QPointF>& points = series[i].points;
    lines_[i]->replace(points);
    if (points.isEmpty()) continue;
    first = std::min(first, points.front().x());
    last = std::max(last, points.back().x());
    for (const QPointF& p : points) {
      low = std::min(low, p.y());
      high = std::max(high, p.y());
    }
  }
  if (first > last) return;  // no samples, and so no series and no axes either
  // The axis shows no labels over an empty span, as with a single sample.
  last = std::max(last, first + kMinTimeSpanMs);
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)),
                      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last)));
  const double margin = high > low ? (high - low) * kMarginShare : kFlatMargin;
  valueAxis_->setRange(low - margin, high + margin);
}

void TrendView::Export() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Export trend"), QString(),
                                                    tr("CSV files (*.csv);;All files (*)"));
  if (path.isEmpty()) return;
  QString error;
  emit Message(samples_->ExportCsv(path, &error) ? tr("samples saved to %1").arg(path) : error);
}

}  // namespace rk27panel
