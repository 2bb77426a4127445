// Maps each request the driver reports finished back to what it served: the cyclic variables it
// refreshed, or the piece of a write or one-shot read it carried.
#ifndef RK27HOST_REQUEST_TRACKER_H
#define RK27HOST_REQUEST_TRACKER_H

#include <QByteArray>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/driver_link.h"
#include "host/variable_ref.h"

namespace rk27host {

// Requests carry itemId -1 when the driver planned them (cyclic reads), and the index of their
// write or one-shot read otherwise; the kind tells writes from reads.
inline constexpr int kCyclicItemId = -1;
// The driver's callback names a finished write or one-shot read by its item id alone, so the
// two take their ids from ranges that never meet.
inline constexpr int kFirstWriteId = 0;
inline constexpr int kFirstOnceId = 1 << 30;

// In rising order of severity; a piece still pending when polling ends was never confirmed.
enum class Outcome { kDone, kSuperseded, kDropped, kPurged, kPending, kGivenUp };

const char* OutcomeName(Outcome outcome);

struct Piece {
  RequestKey key;
  Outcome outcome = Outcome::kPending;
  int code = 0;
};

// One write or one-shot read, carried by one or more pieces.
struct TrackedRequest {
  VariableRef ref;
  int station = 0;
  std::vector<Piece> pieces;
  int notified = 0;       // the driver's callback status for a one-shot read
  std::string exception;  // the Modbus exception of its last failed exchange
  bool reported = false;

  bool Settled() const;
  Outcome Result() const;  // the worst outcome among the pieces
  int Code() const;        // the result code of the first piece that failed, else accepted
};

// A cyclically read variable and what is known of each of its units.
struct CyclicVariable {
  VariableRef ref;
  int station = 0;
  std::vector<bool> read;   // per unit: read at least once
  std::vector<bool> stale;  // per unit: its last read failed
  // per unit: a frame came where no reply was due after its last read, so that read may have
  // taken another request's reply; cleared by the next clean read
  std::vector<bool> uncertain;
  unsigned long cleanReads = 0;  // reads that refreshed some of its units
  int lastCode = 0;
  std::string exception;
};

// What a finished request carried (the driver's own RequestKind says only read or write).
enum class WorkKind { kCyclic, kOnce, kWrite, kUnknown };

// What a request the driver built serves, from its kind and item id.
inline WorkKind WorkOf(const VarInfo& request) {
  if (request.kind == rk27::kKindWrite) return WorkKind::kWrite;
  return request.itemId == kCyclicItemId ? WorkKind::kCyclic : WorkKind::kOnce;
}

class RequestTracker {
 public:
  RequestTracker(bool perVarStation, bool relay) : perVarStation_(perVarStation), relay_(relay) {}

  int AddVariable(const VariableRef& ref, int station);
  // The item id the next write or one-shot read is queued with; Writes() and OnceReads() hold
  // them in order from the first id after the last Forget.
  int NextWriteId() const { return writeBase_ + static_cast<int>(writes_.size()); }
  int NextOnceId() const { return onceBase_ + static_cast<int>(once_.size()); }
  void AddWrite(const VariableRef& ref, int station, const std::vector<RequestKey>& pieces);
  // `taken` of the pieces were queued; the rest were dropped by a full list.
  void AddOnce(const VariableRef& ref, int station, const std::vector<RequestKey>& pieces,
               int taken);

  // Takes in a request the driver finished (accepted or given up), with the exception its last
  // reply named, if any. A give-up makes the driver drop the queued writes and one-shot reads of
  // that station (of every station unless perVarStation), so those are marked purged. *served
  // receives the cyclic variables the request covered.
  WorkKind Finish(const VarInfo& request, int code, const std::string& exception,
                  std::vector<int>* served);

  // A frame came where no reply was due after `request` was answered: its reply may have been
  // another request's, so the units it read are uncertain until they are read again cleanly.
  void MarkUncertain(const VarInfo& request);

  void Notified(int itemId, int status);

  // The cyclic variables Finish or MarkUncertain changed since the last call, each once, so that
  // a host reworks what an exchange touched and not every variable. A host that changes them
  // itself knows which.
  std::vector<int> TakeChanged();

  bool AllSettled() const;
  // Forgets every write and one-shot read, so that a long-running host's lists stay short. Their
  // item ids are not used again, so a late report of a forgotten one matches nothing.
  void Forget();

  std::vector<CyclicVariable>& Variables() { return variables_; }
  const std::vector<CyclicVariable>& Variables() const { return variables_; }
  std::vector<TrackedRequest>& Writes() { return writes_; }
  std::vector<TrackedRequest>& OnceReads() { return once_; }
  const std::vector<TrackedRequest>& Writes() const { return writes_; }
  const std::vector<TrackedRequest>& OnceReads() const { return once_; }

 private:
  static TrackedRequest* Owner(std::vector<TrackedRequest>& list, int base, int itemId);
  bool FinishPiece(TrackedRequest* owner, const VarInfo& request, int code,
                   const std::string& exception);
  void MarkCyclic(const VarInfo& request, int code, const std::string& exception,
                  std::vector<int>* served);
  // Calls `mark(variable, unit)` for every unit of a cyclic variable that a read `request`
  // covers, and `done(index)` once per variable it touches.
  template <typename Mark, typename Done>
  void ForEachCovered(const VarInfo& request, Mark mark, Done done);
  void Purge(int station, int code);
  void Touched(size_t variable);
  // Sorts the variables of each station's area by their first unit.
  void Group();

  bool perVarStation_;
  bool relay_;
  std::vector<CyclicVariable> variables_;
  std::vector<int> changed_;
  std::vector<bool> isChanged_;  // per variable: listed in changed_
  // The variables of each station (first) and area (second), so that a finished request finds
  // those it covered without looking at every variable.
  struct Area {
    std::vector<int> byStart;  // indices into variables_, by their first unit
    int longest = 0;           // units of the longest variable
  };
  std::map<std::pair<int, int>, Area> groups_;
  bool grouped_ = false;
  std::vector<int> covered_;  // what ForEachCovered found, reused
  std::vector<TrackedRequest> writes_;
  std::vector<TrackedRequest> once_;
  int writeBase_ = kFirstWriteId;
  int onceBase_ = kFirstOnceId;
};

}  // namespace rk27host

#endif
