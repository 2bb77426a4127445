// What each station did, tallied from the exchange loop's events: requests sent, answered,
// retried and given up, exception replies by name, and the response time. Hosts show it as they
// like; the counting is the same for all.
#ifndef RK27HOST_STATION_TALLY_H
#define RK27HOST_STATION_TALLY_H

#include <QByteArray>
#include <chrono>
#include <map>
#include <string>

namespace rk27host {

struct StationTally {
  long requests = 0;  // frames sent that expect a reply
  long answered = 0;  // replies the driver accepted
  long retries = 0;
  long givenUp = 0;
  // Sent, but a stop or a lost line left them without the driver's verdict.
  long CutOff() const { return requests - answered - retries - givenUp; }
  std::map<std::string, long> exceptions;  // by name, as "exception 2, illegal data address"
  long timed = 0;                          // replies that came, whose times follow
  std::chrono::microseconds totalResponse{0};
  std::chrono::microseconds worstResponse{0};
  double MeanMs() const;
  double WorstMs() const;

  // The counts of both; the worst response of either.
  void Add(const StationTally& other);
  // The counts since `base` was taken from the same tally; the worst response as it is now.
  StationTally Since(const StationTally& base) const;
};

class StationTallies {
 public:
  // A frame to `station` went out; a broadcast (station 0) expects no reply and is not counted.
  void Sent(int station);
  // The reply to the frame sent last, empty when none came.
  void Replied(const QByteArray& reply, const std::string& exception);
  // The driver's verdict on that exchange.
  void Finished(int code);
  // `count` writes to `station` withdrawn at their deadline after their frame went out: the last
  // exchange of each, counted a retry, ended it.
  void Withdrawn(int station, long count);
  // Of every station.
  long CutOff() const;

  const std::map<int, StationTally>& Tallies() const { return tallies_; }

 private:
  using Clock = std::chrono::steady_clock;
  std::map<int, StationTally> tallies_;
  StationTally* current_ = nullptr;  // of the frame sent last, none for a broadcast
  Clock::time_point sent_;
};

}  // namespace rk27host

#endif
