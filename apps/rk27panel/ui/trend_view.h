// The trend: the chosen tags' values against time (Qt Charts), with export of the samples.
#ifndef RK27PANEL_UI_TREND_VIEW_H
#define RK27PANEL_UI_TREND_VIEW_H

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

 signals:
  // The user asks to plot the tags selected in the tag table.
  void PlotSelected();
  void Message(const QString& text);

 public:
  // Asks for a file and exports the samples to it.
  void Export();

 private:
  void RebuildSeries();
  void ShowSamples();

  TrendSamples* samples_;
  QtCharts::QChart* chart_;
  QtCharts::QDateTimeAxis* timeAxis_ = nullptr;  // made anew with the series
  QtCharts::QValueAxis* valueAxis_ = nullptr;
  std::vector<QtCharts::QLineSeries*> lines_;
};

}  // namespace rk27panel

#endif
