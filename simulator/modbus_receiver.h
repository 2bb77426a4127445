// Turns the bytes of the line into Modbus RTU requests for any of the simulated stations.
//
// libmodbus validates a request only for the one slave its context is set to, and after a
// request for another slave it takes the next frame for that slave's reply and skips it. So each
// burst read from the line goes into a pipe, and before libmodbus parses a frame from it the
// context is set to that frame's station byte.
#ifndef RK27SIM_MODBUS_RECEIVER_H
#define RK27SIM_MODBUS_RECEIVER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "simulator/modbus_pipe.h"

namespace rk27sim {

class ModbusReceiver {
 public:
  bool Open(std::string* error) { return pipe_.Open(ModbusPipe::End::kReads, error); }

  using Serves = std::function<bool(int station)>;
  using Handler = std::function<void(const uint8_t* request, int length)>;

  // Hands each valid request of `burst` for a station that `serves` accepts, or for the
  // broadcast station 0, to `handler`, in order. A frame for another station ends the burst,
  // since its length is unknown. Returns the number of frames rejected as invalid.
  int Feed(const std::vector<uint8_t>& burst, const Serves& serves, const Handler& handler);

 private:
  ModbusPipe pipe_;
};

}  // namespace rk27sim

#endif
