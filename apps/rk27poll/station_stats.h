// What each station did over a run (the host's tallies), for the summary and the JSON events.
#ifndef RK27POLL_STATION_STATS_H
#define RK27POLL_STATION_STATS_H

#include <QJsonObject>
#include <string>
#include <vector>

#include "host/station_tally.h"

namespace rk27poll {

// The host's tallies with rk27poll's summary forms.
class StationStats : public rk27host::StationTallies {
 public:
  // {"1": {"requests": ..., "answered": ..., ...}, ...}
  QJsonObject Json() const;
  // One line per station.
  std::vector<std::string> Lines() const;
};

}  // namespace rk27poll

#endif
