// The host's line to a simulated PLC: the serial transport on the pseudo-terminal whose other
// side a simulator serves, named as the sim device. What simulator that is, and when a fresh one
// starts, is the subclass's: one of its own per line, or one kept across lines.
#ifndef RK27SIMLINK_SIMULATED_LINE_H
#define RK27SIMLINK_SIMULATED_LINE_H

#include <memory>
#include <string>

#include "host/line_settings.h"
#include "host/serial_transport.h"
#include "host/transport.h"
#include "simlink/simulated_backend.h"

namespace rk27simlink {

// What the simulator runs for `options` on the pseudo-terminal master `fd`: the line's framing,
// paced at it as rk27sim paces a pseudo-terminal, so that a pass takes what it would on the line.
rk27sim::SimSettings SimulatorSettings(const SimulatedPlcOptions& options,
                                       const rk27host::LineSettings& line, int fd);

class SimulatedLine : public rk27host::Transport {
 public:
  explicit SimulatedLine(const rk27host::LineSettings& line) : line_(line) {}

  // Opened again, it asks for the simulator's pseudo-terminal afresh.
  bool Open(std::string* error) override;
  bool Send(const QByteArray& frame, std::string* error) override;
  rk27host::ReceiveStatus Receive(int expected, QByteArray* reply) override;
  QByteArray Discard(std::chrono::microseconds firstByteWithin) override;
  rk27host::ListenWindows Windows() const override { return rk27host::WindowsFor(line_); }
  void ExpectModbusReplies(bool modbus) override;
  void Drain() override;
  // The simulator answers on a paced pseudo-terminal, so its turnaround is measured as a
  // serial station's.
  rk27host::ReplyTiming LastReplyTiming() const override;
  bool TimesReplies() const override { return true; }
  std::string Describe() const override;

 protected:
  // The path of the pseudo-terminal a simulator serves for `line`; false with the reason.
  virtual bool Simulator(const rk27host::LineSettings& line, std::string* path,
                         std::string* error) = 0;
  // Lets the serial line go before the simulator behind it.
  void CloseLine() { serial_.reset(); }

 private:
  rk27host::LineSettings line_;
  std::string path_;
  std::unique_ptr<rk27host::SerialTransport> serial_;
};

}  // namespace rk27simlink

#endif
