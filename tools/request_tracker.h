// Maps each request that the driver reports finished (its ResultInfo) back to what it served:
// the cyclic variables it refreshed, or the piece of a write or one-shot read it carried.
#ifndef RK27POLL_REQUEST_TRACKER_H
#define RK27POLL_REQUEST_TRACKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "driver/records.h"
#include "tools/variable_spec.h"

namespace rk27poll {

// Requests the tool makes carry itemId -1 when the driver planned them (cyclic reads), and the
// index of their --once or --write otherwise; kind tells writes from reads.
constexpr int kCyclicItemId = -1;

// In rising order of severity; a piece still pending when polling ends was never confirmed.
enum class Outcome { kDone, kSuperseded, kDropped, kPurged, kPending, kGivenUp };

const char* OutcomeName(Outcome outcome);

// The driver's result codes: 1 and 100 accept a reply, 0 retries, the rest give a request up.
inline bool IsAccepted(int code) {
  return code == 1 || code == 100;
}

// One request on the driver's lists, keyed as the driver compares them.
struct Piece {
  int station = 0;
  int areaType = 0;
  int address = 0;
  int count = 0;
  Outcome outcome = Outcome::kPending;
  int code = 0;
};

// One --once or --write, carried by one or more pieces.
struct TrackedRequest {
  std::string text;
  int station = 0;
  int areaType = 0;
  int index = 0;
  int count = 0;
  std::vector<Piece> pieces;
  int notified = 0;  // the driver's callback status for a one-shot read: 1 done, 2 failed
  bool reported = false;

  bool Settled() const;
  Outcome Result() const;  // the worst outcome among the pieces
  int Code() const;        // the result code of the first piece that failed, else 1
};

struct CyclicVariable {
  VariableSpec spec;
  int station = 0;
  std::vector<uint32_t> values;
  std::vector<bool> stale;  // per unit: its last read failed
};

enum class RequestKind { kCyclic, kOnce, kWrite, kUnknown };

class RequestTracker {
 public:
  explicit RequestTracker(bool perVarStation) : perVarStation_(perVarStation) {}

  void AddVariable(const VariableSpec& spec, int station);
  TrackedRequest& AddWrite(const VariableSpec& spec, int station);
  TrackedRequest& AddOnce(const VariableSpec& spec, int station);
  // Queued behind the head of the write list, a write of the same range replaces the pending one.
  void AddWritePiece(TrackedRequest& write, const Piece& piece);

  // Takes in a request that the driver finished (code not 0): accepted or given up. A give-up
  // makes the driver drop the queued writes and one-shot reads of that station (of every
  // station unless perVarStation), so those are marked purged.
  RequestKind Finish(const VarInfo& request, int code);

  // The driver's callback for a requester whose one-shot reads are all processed.
  void Notified(int itemId, int status);

  bool AllSettled() const;

  std::vector<CyclicVariable>& Variables() { return variables_; }
  std::vector<TrackedRequest>& Writes() { return writes_; }
  std::vector<TrackedRequest>& OnceReads() { return once_; }
  const std::vector<TrackedRequest>& Writes() const { return writes_; }
  const std::vector<TrackedRequest>& OnceReads() const { return once_; }

 private:
  TrackedRequest* Owner(std::vector<TrackedRequest>& list, int itemId);
  bool FinishPiece(TrackedRequest* owner, const VarInfo& request, int code);
  void MarkCyclic(const VarInfo& request, bool failed);
  void Purge(int station, int code);

  bool perVarStation_;
  std::vector<CyclicVariable> variables_;
  std::vector<TrackedRequest> writes_;
  std::vector<TrackedRequest> once_;
};

}  // namespace rk27poll

#endif
