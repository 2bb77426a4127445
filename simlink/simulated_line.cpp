/*
 * Forwards the host's transport calls to a SerialTransport on the simulator's pseudo-terminal.
 * Open must come first, since Send, Receive and Discard use serial_ without a check, whereas the
 * remaining forwarding calls accept that it is still null.
 */
#include "simlink/simulated_line.h"

namespace rk27simlink {

rk27sim::SimSettings SimulatorSettings(const SimulatedPlcOptions& options,
                                       const rk27host::LineSettings& line, int fd) {
  rk27sim::SimSettings settings;
  settings.fd = fd;
  // Baud rate, parity and stop bits come from the same LineSettings that the serial side is opened
  // with, so both ends agree.
  settings.baud = line.baud;
  settings.parity = line.parity;
  settings.stopBits = line.stopBits;
  settings.stations = options.stations;
  settings.relay = options.relay;
  settings.live = options.live;
  settings.faults = options.faults;
  settings.pace = true;
  return settings;
}

bool SimulatedLine::Open(std::string* error) {
  // The old serial side goes before Simulator may replace the pseudo-terminal behind it.
  serial_.reset();
  if (!Simulator(line_, &path_, error)) return false;
  // The pseudo-terminal's missing baud rate and parity are no news for a simulated line.
  serial_ = std::make_unique<rk27host::SerialTransport>(path_, line_);
  // The new transport knows nothing of what was set on this object, so the stop signal and reply
  // mode are handed over before it opens.
  serial_->SetStopSignal(Stop());
  serial_->ExpectModbusReplies(ModbusReplies());
  return serial_->Open(error);
}

bool SimulatedLine::Send(const QByteArray& frame, std::string* error) {
  return serial_->Send(frame, error);
}

rk27host::ReceiveStatus SimulatedLine::Receive(int expected, QByteArray* reply) {
  return serial_->Receive(expected, reply);
}

QByteArray SimulatedLine::Discard(std::chrono::microseconds firstByteWithin) {
  return serial_->Discard(firstByteWithin);
}

void SimulatedLine::ExpectModbusReplies(bool modbus) {
  // The base class is told as well, so that a mode set before Open, or kept across a reopening,
  // reaches the next serial_.
  Transport::ExpectModbusReplies(modbus);
  if (serial_) serial_->ExpectModbusReplies(modbus);
}

void SimulatedLine::Drain() {
  if (serial_) serial_->Drain();
}

rk27host::ReplyTiming SimulatedLine::LastReplyTiming() const {
  return serial_ ? serial_->LastReplyTiming() : rk27host::ReplyTiming();
}

std::string SimulatedLine::Describe() const {
  return std::string(kSimDevice) + " (simulated PLC on " + path_ + ", " +
         rk27host::FramingText(line_) + ")";
}

}  // namespace rk27simlink
