/*
 * Passes requested writes to the line, at most one in flight per tag, and reports how each ended.
 * Submit only checks a request, fixes its deadline and queues it; Advance refuses late ones,
 * settles the write in flight and starts the next. Nothing here runs by itself, so the caller has
 * to call Advance after submitting, on news from the line and when NextDue comes. No lock guards
 * the queues, so all calls belong on one thread.
 */
#include "rk27mqtt/write_queue.h"

#include <algorithm>

#include "rk27mqtt/log.h"

namespace rk27mqtt {
namespace {

// Writes one tag may have waiting behind the write in flight; more are refused, so that a flood
// cannot grow the queue without bound.
constexpr size_t kMaxWaitingSets = 16;
constexpr int kMillisPerSecond = 1000;

// Keeps fractions: 1500 ms gives "1.5", 10000 ms gives "10".
QString Seconds(std::chrono::milliseconds duration) {
  return QString::number(double(duration.count()) / kMillisPerSecond);
}

QString ValueText(double value) {
  return QString::number(value, 'g', 10);
}

// A settled write's outcome as its result says it.
SetOutcome OutcomeOf(WriteState state) {
  switch (state) {
    case WriteState::kDone:
      return SetOutcome::kDone;
    case WriteState::kSent:
      return SetOutcome::kSent;
    case WriteState::kSuperseded:
      return SetOutcome::kSuperseded;
    case WriteState::kGivenUp:
      return SetOutcome::kGivenUp;
    case WriteState::kRefused:
      return SetOutcome::kRefused;
    // Advance treats kNone and kPending as still open and settles them itself, so of these three
    // only kUnconfirmed reaches this function from there.
    case WriteState::kNone:
    case WriteState::kPending:
    case WriteState::kUnconfirmed:
      break;
  }
  return SetOutcome::kUnconfirmed;
}

QString ResultText(const SetResult& result) {
  switch (result.outcome) {
    case SetOutcome::kDone:
      return "done";
    case SetOutcome::kSent:
      return "sent (a broadcast, which no station confirms)";
    case SetOutcome::kSuperseded:
      return "superseded: " + result.detail;
    case SetOutcome::kGivenUp:
      return QString("given up, code %1: %2").arg(result.code).arg(result.detail);
    case SetOutcome::kUnconfirmed:
      return "unconfirmed: " + result.detail;
    case SetOutcome::kRefused:
      break;
  }
  return "refused: " + result.detail;
}

}  // namespace

// The port and the label are held by reference and pointer, so both must outlive the queue.
WriteQueue::WriteQueue(WriteTimes times, LinePort& port, const char* label, ResultSink results)
    : times_(times), port_(port), label_(label), results_(std::move(results)) {}

// The tag is an index into the port's tags and must be in range; it is not checked here.
void WriteQueue::Submit(int tag, const SetRequest& request, const InboundMessage& message,
                        Clock::time_point now) {
  const QString& name = port_.Tags()[size_t(tag)].name;
  if (!port_.Tags()[size_t(tag)].writable) {
    Refuse(name, request.id, "the tag is not writable");
    return;
  }
  Queued set;
  set.request = request;
  if (!Deadline(message, now, &set)) {
    Refuse(name, request.id,
           "it waited on the broker from before the bridge started, for an unknown time");
    return;
  }
  // Catches a message whose expiry is already zero, or one that waited on the broker past the
  // deadline.
  if (now >= set.deadline) {
    RefuseLate(name, set);
    return;
  }
  const auto found = tags_.find(tag);
  // The write in flight is not counted, so a tag can hold 17 in all: one with the line and 16
  // behind it.
  if (found != tags_.end() && found->second.waiting.size() >= kMaxWaitingSets) {
    Refuse(name, request.id,
           QString("%1 writes of this tag are already waiting").arg(kMaxWaitingSets));
    return;
  }
  tags_[tag].waiting.push_back(set);
}

// Sets the deadline and the reason to give if it passes; false when the start of the wait is
// unknown. Say the limit is 10 s, the broker was lost at second 100 and the message is delivered
// at 107: the deadline is 110. An expiry of 2 s moves it to 109 and changes the reason to kExpiry.
// An expiry can only shorten the time.
bool WriteQueue::Deadline(const InboundMessage& message, Clock::time_point now, Queued* set) const {
  Clock::time_point since = now;
  if (message.queuedWhileAway) {
    // It arrived at the broker at some moment after the bridge lost it; the earliest is the safe
    // one to count from.
    if (!brokerLostAt_) return false;
    since = *brokerLostAt_;
    set->late = Lateness::kAway;
  }
  set->deadline = since + times_.deadline;
  if (message.expiresIn && now + *message.expiresIn < set->deadline) {
    set->deadline = now + *message.expiresIn;
    set->late = Lateness::kExpiry;
  }
  return true;
}

std::chrono::milliseconds WriteQueue::OutcomeAllowance() const {
  return times_.deadline + times_.outcomeGrace;
}

void WriteQueue::Advance(Clock::time_point now, std::vector<int>* handed) {
  for (auto it = tags_.begin(); it != tags_.end();) {
    const int tag = it->first;
    TagWrites& writes = it->second;
    // Runs before the check on the write in flight, so waiting writes are refused on time even
    // while that one is still open.
    DropLate(tag, writes, now);
    if (writes.inFlight) {
      const WriteOutcome outcome = port_.LastWrite(tag);
      // kNone counts as open too: the line has nothing to report yet for a write it took.
      const bool open = outcome.state == WriteState::kPending || outcome.state == WriteState::kNone;
      if (open && now - writes.startedAt < OutcomeAllowance()) {
        ++it;
        continue;
      }
      if (open) {
        // The line owes an outcome it should have given by the write's deadline; the writes
        // behind must not wait on it for ever, and it may yet have landed.
        Settle(tag, writes, SetOutcome::kUnconfirmed, 0,
               "no outcome from the line within " + Seconds(OutcomeAllowance()) +
                   " s; it may have been written");
      } else {
        Settle(tag, writes, OutcomeOf(outcome.state), outcome.code,
               QString::fromStdString(outcome.reason));
      }
    }
    StartNext(tag, writes, now, handed);
    // StartNext may have taken or refused everything, so a tag with no work left is erased here;
    // erase returns the next entry, which keeps the walk valid.
    it = writes.inFlight || !writes.waiting.empty() ? std::next(it) : tags_.erase(it);
  }
}

// The earliest moment over all tags, or none when no write is held. With a 10 s deadline and 5 s
// grace, a write started at second 20 is due at 35; one waiting until 28 makes the answer 28.
std::optional<WriteQueue::Clock::time_point> WriteQueue::NextDue() const {
  std::optional<Clock::time_point> due;
  const auto earlier = [&due](Clock::time_point at) { due = due ? std::min(*due, at) : at; };
  for (const auto& [tag, writes] : tags_) {
    if (writes.inFlight) earlier(writes.startedAt + OutcomeAllowance());
    for (const Queued& set : writes.waiting) earlier(set.deadline);
  }
  return due;
}

void WriteQueue::DropLate(int tag, TagWrites& writes, Clock::time_point now) {
  // Goes through the whole queue because deadlines need not follow arrival order: a later message
  // with a short expiry can run out first. The rest keep their order.
  std::deque<Queued> kept;
  for (const Queued& set : writes.waiting) {
    if (now >= set.deadline) {
      RefuseLate(port_.Tags()[size_t(tag)].name, set);
    } else {
      kept.push_back(set);
    }
  }
  writes.waiting.swap(kept);
}

void WriteQueue::Settle(int tag, TagWrites& writes, SetOutcome outcome, int code,
                        const QString& detail) {
  SetResult result;
  result.outcome = outcome;
  result.id = writes.current.request.id;
  result.value = writes.current.request.value;
  result.code = code;
  result.detail = detail;
  // Frees the tag so that StartNext can go on; current keeps its old content until the next write
  // replaces it.
  writes.inFlight = false;
  Report(port_.Tags()[size_t(tag)].name, result);
}

void WriteQueue::StartNext(int tag, TagWrites& writes, Clock::time_point now,
                           std::vector<int>* handed) {
  const QString& name = port_.Tags()[size_t(tag)].name;
  // Continues past refused writes until the line takes one or the queue is empty, so one bad value
  // doesn't hold up those behind it until the next Advance.
  while (!writes.inFlight && !writes.waiting.empty()) {
    // Copied, since pop_front destroys the entry.
    const Queued set = writes.waiting.front();
    writes.waiting.pop_front();
    if (now >= set.deadline) {
      RefuseLate(name, set);
      continue;
    }
    std::string why;
    if (port_.Write(tag, set.request.value, &why)) {
      writes.current = set;
      writes.inFlight = true;
      // The allowance for an outcome counts from this handover, not from the message's arrival.
      writes.startedAt = now;
      handed->push_back(tag);
      Log(std::string(label_) + " " + name.toStdString() + " = " +
          ValueText(set.request.value).toStdString() + ": queued");
    } else {
      Refuse(name, set.request.id, QString::fromStdString(why));
    }
  }
}

// The seconds quoted are the configured deadline, even where the time ran from the loss of the
// broker.
void WriteQueue::RefuseLate(const QString& tagName, const Queued& set) {
  const QString deadline = Seconds(times_.deadline);
  switch (set.late) {
    case Lateness::kDeadline:
      Refuse(tagName, set.request.id,
             "not written within the write deadline of " + deadline + " s of its arrival");
      return;
    case Lateness::kExpiry:
      Refuse(tagName, set.request.id, "its message expiry ran out before it could be written");
      return;
    case Lateness::kAway:
      Refuse(tagName, set.request.id,
             "it waited on the broker while the bridge was away, beyond the write deadline of " +
                 deadline + " s");
      return;
  }
}

// Value and code stay at SetResult's defaults; only the id ties the result to its request.
void WriteQueue::Refuse(const QString& tagName, const QJsonValue& id, const QString& reason) {
  SetResult result;
  result.outcome = SetOutcome::kRefused;
  result.id = id;
  result.detail = reason;
  Report(tagName, result);
}

void WriteQueue::Report(const QString& tagName, const SetResult& result) {
  Log(std::string(label_) + " " + tagName.toStdString() + ": " + ResultText(result).toStdString());
  // The sink may run while Advance is walking a tag's queue, so it must not submit a write from
  // inside this call. An empty sink is allowed and leaves just the log line.
  if (results_) results_(tagName, result);
}

}  // namespace rk27mqtt
