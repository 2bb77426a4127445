// Axis scales of the trend that a reader takes in at a glance: value ticks at 1, 2 or 5 times a
// power of ten, time ticks at whole seconds, minutes or hours of the local clock.
#ifndef RK27PANEL_MODEL_TREND_SCALE_H
#define RK27PANEL_MODEL_TREND_SCALE_H

#include <QString>
#include <QtGlobal>

namespace rk27panel {

struct ValueScale {
  double min = 0;
  double max = 1;
  int ticks = 2;     // from min to max, both ends included
  int decimals = 0;  // enough to tell the ticks apart
};

// The nicest scale with at most `maxTicks` ticks that holds `low` to `high`; a flat or empty
// span is widened around its value so that the line shows inside a band.
ValueScale NiceValueScale(double low, double high, int maxTicks);

struct TimeScale {
  qint64 min = 0;  // milliseconds since the epoch
  qint64 max = 0;
  int ticks = 2;
  QString format;  // of the tick labels, as QDateTime::toString takes it
};

// The same for times: `first` and `last` in milliseconds since the epoch, the ticks at whole
// steps of the local clock whose UTC offset is `offsetSeconds`.
TimeScale NiceTimeScale(qint64 first, qint64 last, int maxTicks, int offsetSeconds);

}  // namespace rk27panel

#endif
