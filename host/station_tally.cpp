/*
 * Keeps running counts for each station and works out means, sums and differences from them. An
 * exchange runs Sent, Replied, Finished: Sent picks the tally that the two later calls update
 * through current_ and starts the clock that Replied reads. After a broadcast current_ is null and
 * both later calls do nothing.
 */
#include "host/station_tally.h"

#include <algorithm>

#include "host/result_meaning.h"
#include "wire/modbus_limits.h"

namespace rk27host {
namespace {

constexpr double kMicrosPerMilli = 1000.0;

double Ms(std::chrono::microseconds duration) {
  return static_cast<double>(duration.count()) / kMicrosPerMilli;
}

// Subtraction that stops at zero: 10 less 4 is 6, but 3 less 5 is 0. A count can fall below its
// base, since Withdrawn takes from retries.
long Less(long now, long base) {
  return now - std::min(now, base);
}

}  // namespace

double StationTally::MeanMs() const {
  return timed > 0 ? Ms(totalResponse) / static_cast<double>(timed) : 0;
}

double StationTally::WorstMs() const {
  return Ms(worstResponse);
}

void StationTally::Add(const StationTally& other) {
  requests += other.requests;
  answered += other.answered;
  retries += other.retries;
  givenUp += other.givenUp;
  for (const auto& entry : other.exceptions) exceptions[entry.first] += entry.second;
  timed += other.timed;
  totalResponse += other.totalResponse;
  worstResponse = std::max(worstResponse, other.worstResponse);
}

StationTally StationTally::Since(const StationTally& base) const {
  StationTally since = *this;
  since.requests = Less(requests, base.requests);
  since.answered = Less(answered, base.answered);
  since.retries = Less(retries, base.retries);
  since.givenUp = Less(givenUp, base.givenUp);
  for (const auto& entry : base.exceptions) {
    auto it = since.exceptions.find(entry.first);
    if (it == since.exceptions.end()) continue;
    it->second = Less(it->second, entry.second);
    // Names that gained nothing since the base are dropped rather than listed with a zero.
    if (it->second == 0) since.exceptions.erase(it);
  }
  since.timed = Less(timed, base.timed);
  since.totalResponse =
      since.timed > 0 ? std::max(std::chrono::microseconds(0), totalResponse - base.totalResponse)
                      : std::chrono::microseconds(0);
  return since;
}

void StationTallies::Sent(int station) {
  // A std::map does not move its elements, so the pointer stays good while other stations are
  // added.
  current_ = station == rk27wire::kBroadcastStation ? nullptr : &tallies_[station];
  if (current_ != nullptr) ++current_->requests;
  sent_ = Clock::now();
}

void StationTallies::Replied(const QByteArray& reply, const std::string& exception) {
  // An exchange without a reply adds no time, so timeouts do not weigh on the mean.
  if (current_ == nullptr || reply.isEmpty()) return;
  const auto taken = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent_);
  ++current_->timed;
  current_->totalResponse += taken;
  current_->worstResponse = std::max(current_->worstResponse, taken);
  if (!exception.empty()) ++current_->exceptions[exception];
}

void StationTallies::Withdrawn(int station, long count) {
  // Moves the count from one outcome to the other; their sum, and with it CutOff, stays the same.
  StationTally& tally = tallies_[station];
  tally.retries -= count;
  tally.givenUp += count;
}

long StationTallies::CutOff() const {
  long cutOff = 0;
  for (const auto& entry : tallies_) cutOff += entry.second.CutOff();
  return cutOff;
}

void StationTallies::Finished(int code) {
  if (current_ == nullptr) return;
  if (IsAccepted(code)) {
    ++current_->answered;
  } else if (IsGivenUp(code)) {
    ++current_->givenUp;
  } else {
    ++current_->retries;
  }
}

}  // namespace rk27host
