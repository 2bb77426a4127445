/*
 * Keeps the open writes by item id and turns each into one WriteOutcome as it leaves. While a
 * write is held, MarkSent and MarkLost set flags that MaySend and the final outcome read. Settle,
 * Expire and Close remove the entry and look it up with at(), so the id must still be held or
 * std::out_of_range is thrown. The states keep apart a write known not to have been carried out
 * and one whose frame went out without an answer, which may have taken effect.
 */
#include "host/pending_writes.h"

#include <algorithm>

#include "host/result_meaning.h"

namespace rk27host {
namespace {

constexpr const char* kMayHaveLanded = "; it may have landed";
constexpr const char* kLostOnTheWay =
    "the connection was lost after its frame went out, before a reply confirmed it; not sent again";

// Only whole seconds are shortened: 30000 ms gives "30 s", 1500 ms stays "1500 ms".
std::string Seconds(std::chrono::milliseconds span) {
  const long long ms = span.count();
  const long long whole = ms / 1000;
  return ms % 1000 == 0 ? std::to_string(whole) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

const char* WriteStateName(WriteState state) {
  switch (state) {
    case WriteState::kNone:
      return "none";
    case WriteState::kPending:
      return "pending";
    case WriteState::kDone:
      return "done";
    case WriteState::kGivenUp:
      return "given up";
    case WriteState::kRefused:
      return "refused";
    case WriteState::kSent:
      return "sent";
    case WriteState::kUnconfirmed:
      return "unconfirmed";
    case WriteState::kSuperseded:
      return "superseded";
  }
  // The switch has no default, so a compiler that checks enum switches can report a state without
  // a name; only a value outside the enumerators gets here.
  return "?";
}

WriteOutcome OutcomeOf(WriteOutcome request, const TrackedRequest& tracked, bool broadcast,
                       bool sent) {
  const Outcome result = tracked.Result();
  WriteOutcome outcome = std::move(request);
  outcome.code = tracked.Code();
  const std::string meaning = std::string(OutcomeName(result)) + ": " + ResultMeaning(outcome.code);
  // Stands for dropped and purged writes and for those the PLC answered with an exception; the
  // other cases replace it.
  outcome.state = WriteState::kGivenUp;
  switch (result) {
    case Outcome::kDone:
      outcome.state = broadcast ? WriteState::kSent : WriteState::kDone;
      if (broadcast) outcome.reason = "broadcast: no station confirms it";
      break;
    case Outcome::kSuperseded:
      outcome.state = WriteState::kSuperseded;
      outcome.reason = "a later write of the same units replaced it before it was sent";
      break;
    case Outcome::kGivenUp:
      // An exception is the PLC's own refusal; any other failure may have lost only the reply.
      outcome.reason = meaning;
      if (!tracked.exception.empty()) {
        outcome.reason += " (" + tracked.exception + ")";
      } else {
        outcome.state = WriteState::kUnconfirmed;
        outcome.reason += kMayHaveLanded;
      }
      break;
    case Outcome::kPending:
      // The driver has no verdict here, so the sent flag alone decides whether the write may have
      // reached a station.
      outcome.state = sent ? WriteState::kUnconfirmed : WriteState::kGivenUp;
      outcome.reason = std::string("the driver reported no outcome") + (sent ? kMayHaveLanded : "");
      break;
    case Outcome::kDropped:
    case Outcome::kPurged:
      // Dropped from the queue, so never on the wire.
      outcome.reason = meaning;
      break;
  }
  return outcome;
}

bool Succeeded(const WriteOutcome& outcome) {
  return outcome.state == WriteState::kDone || outcome.state == WriteState::kSent ||
         outcome.state == WriteState::kSuperseded;
}

// An id no longer held is ignored, and find, unlike operator[], adds no empty entry for it.
void PendingWrites::MarkSent(int itemId) {
  const auto it = writes_.find(itemId);
  if (it != writes_.end()) it->second.sent = true;
}

bool PendingWrites::Sent(int itemId) const {
  const auto it = writes_.find(itemId);
  return it != writes_.end() && it->second.sent;
}

void PendingWrites::MarkLost(int itemId) {
  const auto it = writes_.find(itemId);
  if (it != writes_.end()) it->second.lost = true;
}

// A frame already sent does not bar another try; only a lost one does, or a write that has left
// the book.
bool PendingWrites::MaySend(int itemId) const {
  const auto it = writes_.find(itemId);
  return it != writes_.end() && !it->second.lost;
}

// The map is ordered by item id, so walking it backwards finds the highest id first; that is the
// newest write as long as ids are handed out in rising order.
const PendingWrite* PendingWrites::NewestFor(int tag) const {
  for (auto it = writes_.rbegin(); it != writes_.rend(); ++it) {
    if (it->second.request.tag == tag) return &it->second;
  }
  return nullptr;
}

PendingWrites::Clock::time_point PendingWrites::NextDeadline() const {
  // With no write open this maximum is returned as it is; adding a duration to it would overflow.
  Clock::time_point next = Clock::time_point::max();
  for (const auto& entry : writes_) next = std::min(next, entry.second.deadline);
  return next;
}

// A deadline equal to `now` counts as due, so waking exactly at NextDeadline finds its write. The
// ids are returned as a copy, which lets the caller expire each one while walking the list.
std::vector<int> PendingWrites::DueBy(Clock::time_point now) const {
  std::vector<int> due;
  for (const auto& entry : writes_) {
    if (entry.second.deadline <= now) due.push_back(entry.first);
  }
  return due;
}

std::vector<int> PendingWrites::Items() const {
  std::vector<int> items;
  for (const auto& entry : writes_) items.push_back(entry.first);
  return items;
}

WriteOutcome PendingWrites::Settle(int itemId, const TrackedRequest& tracked) {
  // Copied because the entry is erased before the outcome is built from it.
  const PendingWrite write = writes_.at(itemId);
  writes_.erase(itemId);
  WriteOutcome outcome = OutcomeOf(write.request, tracked, write.broadcast, write.sent);
  // Only the reason changes, and only for an unconfirmed write: an exception or a confirmed result
  // says more than the lost connection does.
  if (write.lost && outcome.state == WriteState::kUnconfirmed) {
    outcome.reason = std::string(kLostOnTheWay) + kMayHaveLanded;
  }
  return outcome;
}

// `why` is appended directly, so it must bring its own separator. With an empty one and a deadline
// of 30000 ms, a sent write reads "sent, but not confirmed within its deadline of 30 s; it may
// have landed".
WriteOutcome PendingWrites::Expire(int itemId, std::chrono::milliseconds deadline,
                                   const std::string& why) {
  const std::string within = " within its deadline of " + Seconds(deadline);
  return Unsettled(itemId, "not sent" + within + why, "sent, but not confirmed" + within + why);
}

WriteOutcome PendingWrites::Close(int itemId, const std::string& why) {
  return Unsettled(itemId, why, why);
}

WriteOutcome PendingWrites::Unsettled(int itemId, const std::string& notSent,
                                      const std::string& sentWhy) {
  WriteOutcome outcome = writes_.at(itemId).request;
  // Read before the erase, which destroys the entry; the flag picks both the state and which of
  // the two reasons is used.
  const bool sent = writes_.at(itemId).sent;
  writes_.erase(itemId);
  outcome.state = sent ? WriteState::kUnconfirmed : WriteState::kGivenUp;
  outcome.reason = sent ? sentWhy + kMayHaveLanded : notSent;
  return outcome;
}

}  // namespace rk27host
