// The driver as a host uses it: the settings handed over, the read plan, writes and one-shot
// reads queued in the PLC's numbering, values read back, and the driver's rules for how it cuts
// requests, so that each finished request can be told apart.
#ifndef RK27HOST_DRIVER_LINK_H
#define RK27HOST_DRIVER_LINK_H

#include <QByteArray>
#include <string>
#include <vector>

#include "host/driver_library.h"
#include "host/variable_ref.h"

namespace rk27host {

// The driver's settings before a host changes them; their ranges are in wire/modbus_limits.h
// and host/line_options.h.
inline constexpr int kDefaultBlockSize = 32;
inline constexpr int kDefaultStation = 1;
inline constexpr int kDefaultRetries = 2;

struct DriverSettings {
  int blockSize = kDefaultBlockSize;
  int defaultStation = kDefaultStation;
  int retryLimit = kDefaultRetries;
  bool relayMode = false;
  bool perVarStation = false;  // references name their stations, as 2/D100:4
};

// One request on the driver's lists, keyed as the driver reports it finished.
struct RequestKey {
  int station = 0;
  int areaType = 0;
  int address = 0;
  int count = 0;
  bool operator==(const RequestKey& other) const;
};
RequestKey KeyOf(const VarInfo& request);

// The station a request for `ref` goes to under `settings`.
int StationFor(const DriverSettings& settings, const VariableRef& ref);

// Receives the driver's callback for a requester whose one-shot reads are all processed.
class OneShotListener {
 public:
  virtual ~OneShotListener() = default;
  virtual void OneShotDone(int itemId, int status) = 0;
};

// Whether `ref` can be read whole in requests of `blockSize` units (a 32-bit counter needs its
// two halves in one request); false with a message naming it.
bool ReadableInBlocks(const VariableRef& ref, int blockSize, std::string* error);

class DriverLink {
 public:
  DriverLink(const DriverApi& api, const DriverSettings& settings);
  ~DriverLink();
  DriverLink(const DriverLink&) = delete;
  DriverLink& operator=(const DriverLink&) = delete;

  // Set-up in the runtime's order: settings, callback, local registers.
  void Attach(OneShotListener* listener);

  // The station a request for `ref` goes to.
  int StationOf(const VariableRef& ref) const;
  const DriverSettings& Settings() const { return settings_; }

  // The driver converts the reference's address text back to its index; false with a message.
  bool CheckAddress(const VariableRef& ref, std::string* error) const;
  // The reference can be read whole at the block size (CV32 needs two halves a request).
  bool CheckRead(const VariableRef& ref, std::string* error) const {
    return ReadableInBlocks(ref, settings_.blockSize, error);
  }

  // Replaces the cyclic read plan; returns the number of requests planned.
  int PlanReads(const std::vector<VariableRef>& refs);
  // Replaces the cyclic read plan with ready requests, as LeastTimePlan makes them; returns the
  // number of requests planned.
  int PlanReadyReads(const std::vector<RequestKey>& requests);

  // Queues a device write of `data` (as EncodeValues makes it) from the start of `ref`; *pieces
  // receives the requests the driver cuts it into. False when the driver refuses it.
  bool QueueWrite(const VariableRef& ref, const QByteArray& data, int itemId,
                  std::vector<RequestKey>* pieces);

  // Queues a one-shot read of `ref`; *pieces receives the requests the driver cuts it into and
  // *taken how many of them it queued (a full list takes fewer). False when refused.
  bool QueueOnce(const VariableRef& ref, int itemId, std::vector<RequestKey>* pieces, int* taken);

  // The unit bytes of `ref` as the driver holds them.
  QByteArray Values(const VariableRef& ref) const;

  // The next frame to send, or nullptr when the driver has nothing to send.
  const FrameInfo* NextFrame();
  // Hands the reply (empty when none came) to the driver; the request it settled or retries.
  const VarInfo& TakeReply(QByteArray* reply);

 private:
  const DriverApi& api_;
  DriverSettings settings_;
  ComInfo info_{};
  int notifyTag_ = -1;
};

// The units of its area a request reads or writes from its address on: bit reads count bytes;
// a CV32 read of count c carries c - 1 counters (Modbus) or c / 2 (relay), a CV32 write c / 2.
int UnitsCovered(const VarInfo& request, bool relay);

// The request in the PLC's numbering: "D100:4", "M0:8 bits", "Y17", "CV200:2".
std::string RequestText(const VarInfo& request, bool relay);

}  // namespace rk27host

#endif
