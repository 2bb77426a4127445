// The built-in simulated PLC kept across the panel's sessions: each session's "sim" line opens
// the same simulator's pseudo-terminal again, so a change of tags keeps the station image (a
// setpoint written stays written). A session that needs stations, relay frames or a framing the
// running simulator does not have gets a fresh one.
#ifndef RK27PANEL_LINK_KEPT_SIMULATOR_H
#define RK27PANEL_LINK_KEPT_SIMULATOR_H

#include <memory>
#include <mutex>
#include <string>

#include "host/line_settings.h"
#include "simlink/simulated_backend.h"

namespace rk27panel {

class KeptSimulator : public std::enable_shared_from_this<KeptSimulator> {
 public:
  KeptSimulator() = default;
  ~KeptSimulator();
  KeptSimulator(const KeptSimulator&) = delete;
  KeptSimulator& operator=(const KeptSimulator&) = delete;

  // Makes the "sim" backend open this simulator, run with `options`.
  void Register(const rk27simlink::SimulatedPlcOptions& options);

  // The pseudo-terminal of a simulator that serves `line` as the registered options ask,
  // started if the running one does not; false with the reason.
  bool Line(const rk27host::LineSettings& line, std::string* path, std::string* error);

 private:
  bool Serves(const rk27host::LineSettings& line) const;
  void Close();

  std::mutex mutex_;
  rk27simlink::SimulatedPlcOptions wanted_;
  // The running simulator and what it was started with.
  rk27simlink::SimulatedPlcOptions running_;
  rk27host::LineSettings line_;
  int master_ = -1;
  std::string path_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
};

}  // namespace rk27panel

#endif
