// The writes a session has accepted and not yet settled: what each carries, the caller's name for
// it, its deadline and whether its frame went out, and the one result each ends with. A write
// leaves the book with its result, and only a write still in the book may go on the wire, so a
// write past its deadline is never sent.
#ifndef RK27HOST_PENDING_WRITES_H
#define RK27HOST_PENDING_WRITES_H

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/request_tracker.h"

namespace rk27host {

// Long enough for a write to ride out a few given-up passes, short enough that a value set by an
// operator is not applied long after the operator stopped expecting it.
inline constexpr std::chrono::milliseconds kDefaultWriteDeadline{30000};

enum class WriteState {
  kNone,
  kPending,
  kDone,
  kGivenUp,  // not written
  kRefused,
  kSent,         // a broadcast went out; no station confirms one
  kUnconfirmed,  // its frame went out but no reply confirmed it: it may have landed
  kSuperseded    // not written: a later write of the same units replaced it before it was sent
};
const char* WriteStateName(WriteState state);

struct WriteOutcome {
  WriteState state = WriteState::kNone;
  int code = 0;        // the driver's result code, once it ended the write
  std::string reason;  // why it was refused, given up or left unconfirmed
  std::string id;      // the caller's name for the write
  int tag = -1;
  double value = 0;          // what it writes, in engineering units
  std::uint64_t serial = 0;  // the session's own number for it, rising in the order taken
};

// The result of `request` (a pending write) from what the driver reported of it. A write the
// driver gave up after its exchanges had its frame out; for one still open `sent` tells.
WriteOutcome OutcomeOf(WriteOutcome request, const TrackedRequest& tracked, bool broadcast,
                       bool sent);
// Whether the outcome ends the write as its caller asked: done, sent as a broadcast, or carried
// on by a later write of the same units.
bool Succeeded(const WriteOutcome& outcome);

struct PendingWrite {
  WriteOutcome request;  // state kPending
  std::chrono::steady_clock::time_point deadline;
  bool broadcast = false;
  bool sent = false;  // its frame went out at least once
  // Its frame went out on a connection lost before the reply: never sent again, as it may have
  // landed.
  bool lost = false;
};

class PendingWrites {
 public:
  using Clock = std::chrono::steady_clock;

  // `itemId` is the one the write was queued with.
  void Add(int itemId, PendingWrite write) { writes_[itemId] = std::move(write); }
  bool Holds(int itemId) const { return writes_.count(itemId) != 0; }
  void MarkSent(int itemId);
  bool Sent(int itemId) const;
  void MarkLost(int itemId);
  // Held, and not lost on the way: the driver may send it (again).
  bool MaySend(int itemId) const;
  // The newest write of `tag` still open, or nullptr.
  const PendingWrite* NewestFor(int tag) const;
  Clock::time_point NextDeadline() const;
  std::vector<int> DueBy(Clock::time_point now) const;
  std::vector<int> Items() const;

  // Takes the write out with its result: from what the driver reported of it, or because its
  // deadline passed (`why` adds the line's state), or because the session ends.
  WriteOutcome Settle(int itemId, const TrackedRequest& tracked);
  WriteOutcome Expire(int itemId, std::chrono::milliseconds deadline, const std::string& why);
  WriteOutcome Close(int itemId, const std::string& why);

 private:
  WriteOutcome Unsettled(int itemId, const std::string& notSent, const std::string& sentWhy);

  std::map<int, PendingWrite> writes_;
};

}  // namespace rk27host

#endif
