// A simulated RK27 PLC on a serial line: Modbus RTU through libmodbus, or relay frames.
#ifndef RK27SIM_SIMULATED_PLC_H
#define RK27SIM_SIMULATED_PLC_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rk27sim {

// Faults injected into replies, each with its own probability (0 to 1), drawn from one seeded
// generator so that a run can be repeated.
struct FaultSettings {
  double drop = 0;       // no reply at all
  double delay = 0;      // reply sent after delayMs, beyond the master's timeout
  double truncate = 0;   // reply cut short
  double corrupt = 0;    // one bit flipped
  double duplicate = 0;  // reply sent twice
  double exception = 0;  // Modbus exception reply instead of the data
  // The reply as a master at another baud rate reads it: garbled bytes. Behind a gateway, this
  // and a flipped bit fail the gateway's check of the serial reply: it answers that the target
  // failed to respond, or nothing.
  double wrongFraming = 0;
  int delayMs = 1500;
  unsigned seed = 1;
};

// Longer than any master waits for a reply; seeds are any 32-bit number.
inline constexpr int kMaxFaultDelayMs = 600000;
inline constexpr long long kMaxFaultSeed = UINT32_MAX;

// Served over TCP instead of a serial line: RTU frames carried unchanged on the stream, as a
// serial device server does, or Modbus TCP, as a gateway to the RTU line does.
enum class Network { kNone, kRtuOverTcp, kModbusTcp };

struct SimSettings {
  std::string device;  // serial device or pseudo-terminal path to open
  int fd = -1;         // or an open descriptor to serve instead, such as a pseudo-terminal master
  Network network = Network::kNone;  // or a TCP port to listen on, for several clients
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;  // 0: a free port, see SimulatedPlc::ListeningPort
  int baud = 115200;
  char parity = 'N';  // 'N', 'E' or 'O'
  int stopBits = 1;
  std::vector<int> stations = {1};  // each answers with its own image
  bool relay = false;               // accept relay frames instead of Modbus RTU
  bool live = true;                 // let some values change over time
  // Replies take the time they would on a line of this baud rate and framing, for lines without
  // timing of their own (a pseudo-terminal, TCP).
  bool pace = false;
  std::chrono::milliseconds turnaround{0};  // paced replies begin this much later
  // Every request comes back before its reply, as on a 2-wire bus whose adapter does not suppress
  // its own transmission; RTU lines only.
  bool echo = false;
  FaultSettings faults;
};

struct SimCounters {
  uint64_t requests = 0;  // frames addressed to one of our stations
  uint64_t replies = 0;
  uint64_t dropped = 0, delayed = 0, truncated = 0, corrupted = 0, duplicated = 0, exceptions = 0;
  uint64_t misframed = 0;    // replies sent garbled as for a master at another baud rate
  uint64_t rejected = 0;     // frames with a bad CRC, byte sum or Modbus TCP header
  uint64_t relayFrames = 0;  // relay frames served (with --relay)
};

class SimulatedPlc {
 public:
  explicit SimulatedPlc(SimSettings settings);
  ~SimulatedPlc();  // stops serving
  SimulatedPlc(const SimulatedPlc&) = delete;
  SimulatedPlc& operator=(const SimulatedPlc&) = delete;

  // Opens the device and serves it on a thread of its own until Stop or destruction.
  bool Start(std::string* error);
  void Stop();

  // The TCP port served, once started with a network; 0 otherwise.
  int ListeningPort() const;

  // One station's image, by Modbus address: coils and holding registers.
  bool Coil(int station, int address) const;
  uint16_t Register(int station, int address) const;
  void SetCoil(int station, int address, bool on);
  void SetRegister(int station, int address, uint16_t value);

  SimCounters Counters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens a pseudo-terminal pair in raw mode; returns the master's descriptor (or -1) and the
// path of the slave side, which SimSettings::device or a serial client may open.
int OpenPseudoTerminal(std::string* slavePath, std::string* error);

}  // namespace rk27sim

#endif
