/*
 * Keeps account of the work given to the driver and settles it as requests finish. AddVariable,
 * AddWrite and AddOnce record the work; Finish then marks the units of the cyclic variables a
 * request covered, or settles one pending piece of a write or one-shot read, and after a give-up
 * purges what was still queued. An item id is a base plus a position in its list, so a caller
 * takes the next id before it adds the entry. Changes to cyclic variables gather until TakeChanged
 * hands them over.
 */
#include "host/request_tracker.h"

#include <algorithm>

#include "host/areas.h"
#include "host/result_meaning.h"

namespace rk27host {
namespace {

TrackedRequest MakeRequest(const VariableRef& ref, int station,
                           const std::vector<RequestKey>& keys) {
  TrackedRequest r;
  r.ref = ref;
  r.station = station;
  for (const RequestKey& key : keys) r.pieces.push_back({key, Outcome::kPending, 0});
  return r;
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPending:
      return "unconfirmed";
    case Outcome::kDone:
      return "done";
    case Outcome::kSuperseded:
      return "superseded";
    case Outcome::kDropped:
      return "dropped";
    case Outcome::kPurged:
      return "purged";
    case Outcome::kGivenUp:
      return "given up";
  }
  return "?";
}

// A request without pieces counts as settled, and its Result is done.
bool TrackedRequest::Settled() const {
  return std::none_of(pieces.begin(), pieces.end(),
                      [](const Piece& p) { return p.outcome == Outcome::kPending; });
}

// Takes the highest enumerator, so the order of Outcome must stay that of severity. Pieces done
// and purged give purged; with one more still pending the result is unconfirmed.
Outcome TrackedRequest::Result() const {
  Outcome worst = Outcome::kDone;
  for (const Piece& p : pieces) worst = std::max(worst, p.outcome);
  return worst;
}

int TrackedRequest::Code() const {
  for (const Piece& p : pieces) {
    // A purged piece carries the code of the give-up that purged it, so it is found here just like
    // a piece that failed itself.
    if (IsGivenUp(p.code)) return p.code;
  }
  return rk27::kResultAccepted;
}

// The index returned is the one that Finish's served list and TakeChanged use.
int RequestTracker::AddVariable(const VariableRef& ref, int station) {
  CyclicVariable v;
  v.ref = ref;
  v.station = station;
  v.read.assign(static_cast<size_t>(ref.Units()), false);
  v.stale.assign(static_cast<size_t>(ref.Units()), false);
  v.uncertain.assign(static_cast<size_t>(ref.Units()), false);
  variables_.push_back(v);
  // Has to grow before Touched, which looks up the new variable's flag. A new variable thus shows
  // up in the next TakeChanged though nothing has read it yet.
  isChanged_.push_back(false);
  Touched(variables_.size() - 1);
  // The lookup is rebuilt at the next covered read, so adding many variables in a row costs one
  // sort.
  grouped_ = false;
  return static_cast<int>(variables_.size()) - 1;
}

void RequestTracker::AddWrite(const VariableRef& ref, int station,
                              const std::vector<RequestKey>& pieces) {
  // A write queued behind the head of the list replaces a pending one of the same range; the
  // head may be in flight, so the driver never folds into it.
  bool head = true;
  for (TrackedRequest& w : writes_) {
    for (Piece& queued : w.pieces) {
      // Settled pieces have left the queue, so the head is the first piece still pending across
      // all writes. With A, B and C pending and a new write of A and B, A stays as the head, B is
      // superseded and C is untouched.
      if (queued.outcome != Outcome::kPending) continue;
      const bool replaced = std::find(pieces.begin(), pieces.end(), queued.key) != pieces.end();
      if (!head && replaced) queued.outcome = Outcome::kSuperseded;
      head = false;
    }
  }
  // Added after the walk, so that the new write's pieces are not compared with themselves.
  writes_.push_back(MakeRequest(ref, station, pieces));
}

void RequestTracker::AddOnce(const VariableRef& ref, int station,
                             const std::vector<RequestKey>& pieces, int taken) {
  once_.push_back(MakeRequest(ref, station, pieces));
  std::vector<Piece>& queued = once_.back().pieces;
  // Pieces are queued in order, so the ones left out are at the end: with three pieces and `taken`
  // 1, the second and third are dropped. A negative count drops them all.
  for (size_t i = static_cast<size_t>(std::max(taken, 0)); i < queued.size(); ++i) {
    queued[i].outcome = Outcome::kDropped;
  }
}

// An id handed out before the last Forget lies below the base and finds nothing, as does one past
// the end of the list. The pointer holds only until the list grows or is cleared.
TrackedRequest* RequestTracker::Owner(std::vector<TrackedRequest>& list, int base, int itemId) {
  const long index = static_cast<long>(itemId) - base;
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

WorkKind RequestTracker::Finish(const VarInfo& request, int code, const std::string& exception,
                                std::vector<int>* served) {
  served->clear();
  WorkKind kind = WorkKind::kUnknown;
  if (request.kind == rk27::kKindRead && request.itemId == kCyclicItemId) {
    MarkCyclic(request, code, exception, served);
    kind = WorkKind::kCyclic;
  } else if (request.kind == rk27::kKindWrite) {
    // The kind stays unknown when the id has no owner or the owner has no pending piece with this
    // request's key.
    if (FinishPiece(Owner(writes_, writeBase_, request.itemId), request, code, exception)) {
      kind = WorkKind::kWrite;
    }
  } else if (FinishPiece(Owner(once_, onceBase_, request.itemId), request, code, exception)) {
    kind = WorkKind::kOnce;
  }
  // Comes last, so that the piece that failed is already given up and is not marked purged with
  // the others. A failed cyclic read purges queued work too.
  if (IsGivenUp(code)) Purge(request.station, code);
  return kind;
}

bool RequestTracker::FinishPiece(TrackedRequest* owner, const VarInfo& request, int code,
                                 const std::string& exception) {
  if (owner == nullptr) return false;
  const RequestKey key = KeyOf(request);
  for (Piece& p : owner->pieces) {
    // The id names the whole write or read, so the key picks the piece. Settled pieces are passed
    // over, and two pieces with equal keys are settled one after the other.
    if (p.outcome == Outcome::kPending && p.key == key) {
      p.outcome = IsAccepted(code) ? Outcome::kDone : Outcome::kGivenUp;
      p.code = code;
      if (!IsAccepted(code)) owner->exception = exception;
      return true;
    }
  }
  return false;
}

void RequestTracker::Group() {
  groups_.clear();
  for (size_t i = 0; i < variables_.size(); ++i) {
    const CyclicVariable& v = variables_[i];
    Area& area = groups_[{v.station, v.ref.areaType}];
    area.byStart.push_back(static_cast<int>(i));
    area.longest = std::max(area.longest, v.ref.Units());
  }
  for (auto& entry : groups_) {
    std::vector<int>& byStart = entry.second.byStart;
    // Variables with the same first unit keep the order they were added in.
    std::stable_sort(byStart.begin(), byStart.end(), [this](int a, int b) {
      return variables_[static_cast<size_t>(a)].ref.index <
             variables_[static_cast<size_t>(b)].ref.index;
    });
  }
  grouped_ = true;
}

template <typename Mark, typename Done>
void RequestTracker::ForEachCovered(const VarInfo& request, Mark mark, Done done) {
  if (!grouped_) Group();
  const auto area = groups_.find({request.station, request.areaType});
  if (area == groups_.end()) return;
  const long first = request.address;
  const long end = first + UnitsCovered(request, relay_);
  // Only a variable that starts less than the longest one's units before the request can reach
  // into it.
  const std::vector<int>& byStart = area->second.byStart;
  // With a request at 40 and a longest variable of 10 units the search starts at 31: a variable at
  // 30 ends with unit 39 and cannot reach the request.
  auto it = std::lower_bound(
      byStart.begin(), byStart.end(), first - area->second.longest + 1,
      [this](int i, long start) { return variables_[static_cast<size_t>(i)].ref.index < start; });
  // The list is a member that the loop below walks while it calls `mark` and `done`, so neither
  // may start another ForEachCovered.
  covered_.clear();
  for (; it != byStart.end() && variables_[static_cast<size_t>(*it)].ref.index < end; ++it) {
    covered_.push_back(*it);
  }
  // In the order of the variables, as the hosts list them.
  std::sort(covered_.begin(), covered_.end());
  for (int index : covered_) {
    const size_t i = static_cast<size_t>(index);
    CyclicVariable& v = variables_[i];
    const long from = std::max<long>(first, v.ref.index);
    const long to = std::min<long>(end, v.ref.index + v.ref.Units());
    // A short variable may start within the margin and still end before the request.
    if (from >= to) continue;
    for (long unit = from; unit < to; ++unit) mark(v, static_cast<size_t>(unit - v.ref.index));
    done(v, i);
  }
}

void RequestTracker::MarkCyclic(const VarInfo& request, int code, const std::string& exception,
                                std::vector<int>* served) {
  const bool failed = !IsAccepted(code);
  // Only the units inside the request change, so a variable split over two requests can be fresh
  // in one half and stale in the other. A failed read leaves `read` and `uncertain` as they were,
  // since what was read earlier still stands.
  ForEachCovered(
      request,
      [failed](CyclicVariable& v, size_t u) {
        v.stale[u] = failed;
        if (!failed) {
          v.read[u] = true;
          v.uncertain[u] = false;
        }
      },
      [&](CyclicVariable& v, size_t i) {
        // Counts requests, not passes: a variable split over two requests gains two when both
        // succeed. The code and exception are those of the latest request alone.
        if (!failed) ++v.cleanReads;
        v.lastCode = code;
        v.exception = failed ? exception : std::string();
        served->push_back(static_cast<int>(i));
        Touched(i);
      });
}

void RequestTracker::MarkUncertain(const VarInfo& request) {
  if (request.kind != rk27::kKindRead || request.itemId != kCyclicItemId) return;
  // A unit never read has no value to doubt, so it stays certain.
  ForEachCovered(
      request, [](CyclicVariable& v, size_t u) { v.uncertain[u] = v.read[u]; },
      [this](CyclicVariable&, size_t i) { Touched(i); });
}

void RequestTracker::Purge(int station, int code) {
  for (std::vector<TrackedRequest>* list : {&writes_, &once_}) {
    for (TrackedRequest& r : *list) {
      for (Piece& p : r.pieces) {
        // Unless stations are set per variable, a give-up clears the queued pieces of every
        // station. Pieces that already have an outcome keep it.
        if (p.outcome == Outcome::kPending && (!perVarStation_ || p.key.station == station)) {
          p.outcome = Outcome::kPurged;
          p.code = code;
        }
      }
    }
  }
}

void RequestTracker::Touched(size_t variable) {
  // The flag keeps a variable touched by several requests from being listed twice, without a
  // search through the list.
  if (isChanged_[variable]) return;
  isChanged_[variable] = true;
  changed_.push_back(static_cast<int>(variable));
}

std::vector<int> RequestTracker::TakeChanged() {
  // The flags are cleared while changed_ still names them; a flag left set would keep its variable
  // out of every later list.
  for (int i : changed_) isChanged_[static_cast<size_t>(i)] = false;
  std::vector<int> taken;
  taken.swap(changed_);
  return taken;
}

void RequestTracker::Notified(int itemId, int status) {
  // Records the callback's status alone; the pieces are settled by Finish.
  if (TrackedRequest* owner = Owner(once_, onceBase_, itemId)) owner->notified = status;
}

bool RequestTracker::AllSettled() const {
  auto settled = [](const std::vector<TrackedRequest>& list) {
    return std::all_of(list.begin(), list.end(),
                       [](const TrackedRequest& r) { return r.Settled(); });
  };
  // Cyclic variables play no part here, and two empty lists count as settled.
  return settled(writes_) && settled(once_);
}

void RequestTracker::Forget() {
  // The bases are worked out from the list sizes, so they must move before the lists are cleared:
  // from base 0 with three writes the next id is 3, before and after.
  writeBase_ = NextWriteId();
  onceBase_ = NextOnceId();
  writes_.clear();
  once_.clear();
}

}  // namespace rk27host
