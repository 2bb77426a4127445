#include "core/register_areas.h"
#include "framing/frame_parts.h"
#include "framing/modbus_functions.h"

namespace rk27 {
namespace {

// The eight-byte read request; `dataLen` is the number of value bytes its reply carries.
FrameInfo ReadFrame(const VarInfo& var, int function, int start, int64_t quantity,
                    int64_t dataLen) {
  char frame[8];
  PutModbusHead(frame, var, function, start);
  PutBigEndian(frame + 4, quantity, 2);
  PutModbusCrc(frame, 6);
  return MakeFrame(QByteArray(frame, sizeof frame), var, ReadReply(dataLen));
}

// `count` is a number of bytes of eight coils.
FrameInfo BitReadFrame(const VarInfo& var) {
  return ReadFrame(var, kReadCoils, ModbusStartAddress(var.areaType, var.address),
                   8 * int64_t{var.count}, var.count);
}

FrameInfo WordReadFrame(const VarInfo& var) {
  return ReadFrame(var, kReadHoldingRegisters, ModbusStartAddress(var.areaType, var.address),
                   var.count, 2 * int64_t{var.count});
}

// Asks for count - 1 counters of two registers each; a count that names none has no frame.
std::optional<FrameInfo> Cv32ReadFrame(const VarInfo& var) {
  if (var.count < kMinCv32ReadCount) return std::nullopt;
  const int64_t registers = 2 * (int64_t{var.count} - 1);
  return ReadFrame(var, kReadHoldingRegisters, ModbusStartAddress(kAreaCV32, var.address),
                   registers, 2 * registers);
}

}  // namespace

std::optional<FrameInfo> BuildModbusReadRequest(const VarInfo& var) {
  // The form and the start follow the area the reply is decoded into; the name is only carried,
  // so a name that is not the area's cannot leave a request unpolled or read the wrong object.
  if (IsBitArea(var.areaType)) return BitReadFrame(var);
  if (IsWordArea(var.areaType)) return WordReadFrame(var);
  if (var.areaType == kAreaCV32) return Cv32ReadFrame(var);
  return std::nullopt;
}

}  // namespace rk27
