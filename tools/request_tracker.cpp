/*
 * Keeps the host's record of the work given to the driver and of how each part ended. Set-up adds
 * cyclic variables, writes and one-shot reads; a write or one-shot read consists of pieces, each
 * matched to a driver request by station, area, address and count. Finish then takes each ended
 * request with its code, updates the stale flags or settles one piece, and after a failure purges
 * pending pieces. An item id is a position in the write or one-shot list, so entries must be added
 * in the order of their ids.
 */
#include "tools/request_tracker.h"

#include <algorithm>

#include "mirror/register_areas.h"

namespace rk27poll {
namespace {

bool SameKey(const Piece& piece, int station, int areaType, int address, int count) {
  return piece.station == station && piece.areaType == areaType && piece.address == address &&
         piece.count == count;
}

TrackedRequest MakeRequest(const VariableSpec& spec, int station) {
  TrackedRequest r;
  r.text = spec.text;
  r.station = station;
  r.areaType = spec.areaType;
  r.index = spec.index;
  r.count = spec.count;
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

// A request without pieces counts as settled.
bool TrackedRequest::Settled() const {
  return std::none_of(pieces.begin(), pieces.end(),
                      [](const Piece& p) { return p.outcome == Outcome::kPending; });
}

// The largest enumerator wins, so the order in which Outcome declares its values ranks them;
// reordering it changes what is reported for a request of several pieces.
Outcome TrackedRequest::Result() const {
  Outcome worst = Outcome::kDone;
  for (const Piece& p : pieces) worst = std::max(worst, p.outcome);
  return worst;
}

// Gives the first failure code in piece order: codes 1, 0 and 41 give 41. The result is 1 when
// there is none, even while pieces are pending.
int TrackedRequest::Code() const {
  for (const Piece& p : pieces) {
    if (p.code != 0 && !IsAccepted(p.code)) return p.code;
  }
  return 1;
}

// Values start at 0 and not stale, so before the first read has ended they look like real zeros.
// Both vectors hold one entry per unit, which MarkCyclic relies on when indexing.
void RequestTracker::AddVariable(const VariableSpec& spec, int station) {
  CyclicVariable v;
  v.spec = spec;
  v.station = station;
  v.values.assign(static_cast<size_t>(spec.count), 0);
  v.stale.assign(static_cast<size_t>(spec.count), false);
  variables_.push_back(v);
}

// The reference points into a vector, so the next AddWrite may invalidate it; add the pieces
// first.
TrackedRequest& RequestTracker::AddWrite(const VariableSpec& spec, int station) {
  writes_.push_back(MakeRequest(spec, station));
  return writes_.back();
}

TrackedRequest& RequestTracker::AddOnce(const VariableSpec& spec, int station) {
  once_.push_back(MakeRequest(spec, station));
  return once_.back();
}

void RequestTracker::AddWritePiece(TrackedRequest& write, const Piece& piece) {
  // Everything is queued before the first exchange, so the head is the first piece queued; the
  // driver never folds a write into the head, which may be in flight.
  for (size_t w = 0; w < writes_.size(); ++w) {
    for (size_t i = 0; i < writes_[w].pieces.size(); ++i) {
      Piece& queued = writes_[w].pieces[i];
      const bool head = w == 0 && i == 0;
      // Only an exact match of the block is superseded; a write that merely overlaps an earlier
      // one leaves it pending.
      if (!head && queued.outcome == Outcome::kPending &&
          SameKey(queued, piece.station, piece.areaType, piece.address, piece.count)) {
        queued.outcome = Outcome::kSuperseded;
      }
    }
  }
  // Appended after the scan, so that the piece does not supersede itself.
  write.pieces.push_back(piece);
}

TrackedRequest* RequestTracker::Owner(std::vector<TrackedRequest>& list, int itemId) {
  if (itemId < 0 || static_cast<size_t>(itemId) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(itemId)];
}

RequestKind RequestTracker::Finish(const VarInfo& request, int code) {
  const bool failed = !IsAccepted(code);
  RequestKind kind = RequestKind::kUnknown;
  if (request.kind == 0 && request.itemId == kCyclicItemId) {
    MarkCyclic(request, failed);
    kind = RequestKind::kCyclic;
  } else if (request.kind == 1) {
    if (FinishPiece(Owner(writes_, request.itemId), request, code)) kind = RequestKind::kWrite;
  } else if (FinishPiece(Owner(once_, request.itemId), request, code)) {
    kind = RequestKind::kOnce;
  }
  // Runs after the request's own piece is settled, which therefore reads as given up and not as
  // purged. It also runs when no piece matched.
  if (failed) Purge(request.station, code);
  return kind;
}

bool RequestTracker::FinishPiece(TrackedRequest* owner, const VarInfo& request, int code) {
  if (owner == nullptr) return false;
  // Takes the first pending match only. Superseded pieces are passed over, so the result goes to
  // the later write that replaced them.
  for (Piece& p : owner->pieces) {
    if (p.outcome == Outcome::kPending &&
        SameKey(p, request.station, request.areaType, request.address, request.count)) {
      p.outcome = IsAccepted(code) ? Outcome::kDone : Outcome::kGivenUp;
      p.code = code;
      return true;
    }
  }
  return false;
}

void RequestTracker::MarkCyclic(const VarInfo& request, bool failed) {
  // Bit reads start at a multiple of 8 and count bytes; the other areas count their own units.
  const bool bits = rk27::IsBitArea(request.areaType);
  // The overlap of request and variable is the half-open range from..to. A bit read at 8 with
  // count 2 covers 8 to 23; for a variable at 20 with 8 units, from is 20 and to is 24, so its
  // units 0 to 3 are marked. Success clears the flag, and no overlap leaves the loop empty.
  const long first = request.address;
  const long end = first + static_cast<long>(request.count) * (bits ? 8 : 1);
  for (CyclicVariable& v : variables_) {
    if (v.station != request.station || v.spec.areaType != request.areaType) continue;
    const long from = std::max<long>(first, v.spec.index);
    const long to = std::min<long>(end, v.spec.index + v.spec.count);
    for (long unit = from; unit < to; ++unit)
      v.stale[static_cast<size_t>(unit - v.spec.index)] = failed;
  }
}

// One failure ends the pending pieces of that station, or of all stations when variables do not
// carry their own. Each takes the code of the failure that caused it, which Code() then reports.
void RequestTracker::Purge(int station, int code) {
  for (std::vector<TrackedRequest>* list : {&writes_, &once_}) {
    for (TrackedRequest& r : *list) {
      for (Piece& p : r.pieces) {
        if (p.outcome == Outcome::kPending && (!perVarStation_ || p.station == station)) {
          p.outcome = Outcome::kPurged;
          p.code = code;
        }
      }
    }
  }
}

void RequestTracker::Notified(int itemId, int status) {
  if (TrackedRequest* owner = Owner(once_, itemId)) owner->notified = status;
}

// Cyclic variables are not considered, and empty lists count as settled.
bool RequestTracker::AllSettled() const {
  auto settled = [](const std::vector<TrackedRequest>& list) {
    return std::all_of(list.begin(), list.end(),
                       [](const TrackedRequest& r) { return r.Settled(); });
  };
  return settled(writes_) && settled(once_);
}

}  // namespace rk27poll
