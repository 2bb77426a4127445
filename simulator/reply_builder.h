// Builds Modbus RTU replies with libmodbus: modbus_reply serves a request from a station's
// mapping (and applies its writes there), writing the reply into a pipe from which the simulator
// takes the bytes, so that faults can act on them before they reach the line.
#ifndef RK27SIM_REPLY_BUILDER_H
#define RK27SIM_REPLY_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/modbus_pipe.h"

namespace rk27sim {

class ReplyBuilder {
 public:
  bool Open(std::string* error) { return pipe_.Open(ModbusPipe::End::kWrites, error); }

  // Empty for a broadcast request, which gets no reply.
  std::vector<uint8_t> Reply(const uint8_t* request, int length, modbus_mapping_t* mapping);
  std::vector<uint8_t> Exception(const uint8_t* request, unsigned exceptionCode);

 private:
  ModbusPipe pipe_;
};

}  // namespace rk27sim

#endif
