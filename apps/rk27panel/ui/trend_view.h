// The trend: the chosen tags' values against their read times (Qt Charts), one value axis per
// unit, the gaps left open, with export of the samples.
#ifndef RK27PANEL_UI_TREND_VIEW_H
#define RK27PANEL_UI_TREND_VIEW_H

#include <QStringList>
#include <QWidget>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <vector>

#include "rk27panel/model/trend_samples.h"

namespace rk27panel {

class TrendView : public QWidget {
  Q_OBJECT

 public:
  explicit TrendView(TrendSamples* samples, QWidget* parent = nullptr);

  // The plant the tags belong to, which names the exported file when several tags are plotted.
  void SetPlant(const QString& plant) { plant_ = plant; }
  // Asks for a file and exports the samples to it.
  void Export();

  QtCharts::QChart* Chart() const { return chart_; }

 signals:
  // The user asks to plot the tags selected in the tag table.
  void PlotSelected();
  void Message(const QString& text);

 private:
  // One plotted tag: a line per run between gaps, in the tag's colour, on its unit's axis.
  struct Plot {
    std::vector<QtCharts::QLineSeries*> runs;
    QtCharts::QValueAxis* axis = nullptr;
  };

  void RebuildSeries();
  void ShowSamples();
  QtCharts::QLineSeries* AddRun(Plot* plot);

  TrendSamples* samples_;
  QString plant_;
  QtCharts::QChart* chart_;
  QtCharts::QDateTimeAxis* timeAxis_ = nullptr;  // made anew with the series
  QStringList units_;                            // of the value axes, in their order
  std::vector<QtCharts::QValueAxis*> valueAxes_;
  std::vector<Plot> plots_;
};

}  // namespace rk27panel

#endif
