// The line the simulator serves: a serial device opened through libmodbus, a descriptor handed
// over by the caller (a pseudo-terminal master), which stays the caller's, or the TCP client
// being served, attached for each of its requests.
#ifndef RK27SIM_SERIAL_LINE_H
#define RK27SIM_SERIAL_LINE_H

#include <modbus/modbus.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/simulated_plc.h"

namespace rk27sim {

class SerialLine {
 public:
  using Duration = std::chrono::microseconds;

  SerialLine() = default;
  ~SerialLine() { Close(); }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  bool Open(const SimSettings& settings, std::string* error);
  void Close();

  // Serves the connected socket `client` (owned by the caller) from now on.
  void Attach(int client);

  enum class Input { kData, kIdle, kHungUp };
  // Waits up to `timeout` for input. kHungUp: nobody holds the other end (a pseudo-terminal whose
  // slave side is closed), so reading would fail at once.
  Input Wait(Duration timeout);

  // What arrives until the line stays silent for `gap`, at most `limit` bytes.
  std::vector<uint8_t> ReadBurst(Duration gap, size_t limit);
  // One frame whose length `lengthOf` tells from its first bytes (0 while it cannot), read no
  // further than that; as ReadBurst when it cannot tell.
  using FrameLength = size_t (*)(const uint8_t* bytes, size_t have);
  std::vector<uint8_t> ReadFrame(Duration gap, size_t limit, FrameLength lengthOf);
  // Exactly `count` bytes, unless the line stays silent for `timeout` first.
  bool ReadExact(uint8_t* out, size_t count, Duration timeout);
  void Write(const std::vector<uint8_t>& bytes);

  // Transmission time of one character with the line's framing.
  Duration CharacterTime() const { return characterTime_; }

 private:
  bool WaitFor(short events, Duration timeout);

  modbus_t* device_ = nullptr;  // owns fd_ when the line was opened from a device path
  int fd_ = -1;
  bool socket_ = false;  // written with send, so that a client gone raises no SIGPIPE
  Duration characterTime_{0};
};

}  // namespace rk27sim

#endif
