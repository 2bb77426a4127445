// The driver's read plan, asked of the driver itself without a line: its cyclic requests for a
// set of variables at a blockSize (ReCreatReadVarList, then one turn of ComCommunication with
// made-up replies), what each request serves and reads along, and the wire time of one pass.
#ifndef RK27HOST_READ_PLAN_H
#define RK27HOST_READ_PLAN_H

#include <QByteArray>
#include <string>
#include <vector>

#include "host/driver_library.h"
#include "host/variable_ref.h"
#include "wire/wire_time.h"

namespace rk27host {

struct PlanSettings {
  int blockSize = 32;
  int defaultStation = 1;
  bool relayMode = false;
  bool perVarStation = false;  // stations of their own, nothing merged
  rk27wire::LineFraming framing;
};

struct PlannedRequest {
  int areaType = 0;
  int station = 0;
  int index = 0;  // first unit; a bit number that is a multiple of 8 in the bit areas
  int units = 0;  // bits in the bit areas, else units of the area
  QByteArray frame;
  int replyBytes = 0;
  std::vector<int> served;  // indexes into the variables planned
  int unitsAlong = 0;       // units read that no variable asked for
};

struct ReadPlan {
  int blockSize = 0;
  std::vector<PlannedRequest> requests;
  long long bytesOut = 0;
  long long bytesIn = 0;
  rk27wire::Nanoseconds wireTime{0};  // one pass at the framing
  bool fitsFrames = true;             // every request within what one Modbus frame can carry
};

// The largest blockSize tried: a read of coils carries at most 250 bytes of bits.
inline constexpr int kLargestBlockSize = 250;

// Plans on the loaded driver, which keeps this planner's settings record (SetComInfo) and the
// last plan made until the host hands it its own record and variables.
class ReadPlanner {
 public:
  explicit ReadPlanner(const DriverApi& driver) : driver_(driver) {}
  ReadPlanner(const ReadPlanner&) = delete;
  ReadPlanner& operator=(const ReadPlanner&) = delete;

  // The driver's plan; false with the reason when the driver plans nothing or refuses a reply.
  bool Plan(const std::vector<VariableRef>& variables, const PlanSettings& settings, ReadPlan* plan,
            std::string* error);

  // The plan that fits the frames with the least wire time per pass, trying every blockSize
  // from 1 to kLargestBlockSize; the smallest such size on a tie.
  bool Best(const std::vector<VariableRef>& variables, const PlanSettings& settings, ReadPlan* best,
            std::string* error);

 private:
  const DriverApi& driver_;
  ComInfo info_{};
};

}  // namespace rk27host

#endif
