// A libmodbus RTU context on one end of a pipe. libmodbus parses requests and builds replies on a
// descriptor; a pipe lets the simulator hand it bytes it has already read from the line, and
// take the bytes of a reply before deciding what reaches the line.
#ifndef RK27SIM_MODBUS_PIPE_H
#define RK27SIM_MODBUS_PIPE_H

#include <modbus/modbus.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rk27sim {

class ModbusPipe {
 public:
  enum class End { kReads, kWrites };  // the end of the pipe that the context uses

  ModbusPipe() = default;
  ~ModbusPipe();
  ModbusPipe(const ModbusPipe&) = delete;
  ModbusPipe& operator=(const ModbusPipe&) = delete;

  // Opens afresh, closing what an earlier call opened.
  bool Open(End contextEnd, std::string* error);

  modbus_t* Context() { return context_; }
  void Put(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> TakeAll();
  size_t Unread() const;  // bytes put and not yet read

 private:
  void Close();

  modbus_t* context_ = nullptr;
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace rk27sim

#endif
