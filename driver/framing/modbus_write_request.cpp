#include "core/register_areas.h"
#include "framing/frame_parts.h"
#include "framing/modbus_functions.h"

namespace rk27 {
namespace {

constexpr int kCoilOn = 0xFF00;

// Largest register count whose frame the 16-bit CRC length still covers in full
// (2 * count + 7 bytes before the CRC).
constexpr int kMaxWriteRegisters = (0xFFFF - 7) / 2;

// Register `i` of the request, stored low byte first in `data`; 0 where `data` ends before it.
int RegisterValue(const QByteArray& data, int i) {
  if (data.size() <= 2 * i + 1) return 0;
  const auto low = static_cast<uint8_t>(data[2 * i]);
  const auto high = static_cast<uint8_t>(data[2 * i + 1]);
  return high << 8 | low;
}

// One coil, ON only for a first data byte of exactly 1; `count` plays no part.
FrameInfo BitWriteFrame(const VarInfo& var) {
  const bool on = !var.data.isEmpty() && var.data[0] == 1;
  QByteArray bytes;
  bytes.reserve(8);
  AppendModbusHead(bytes, var, kWriteSingleCoil, ModbusStartAddress(var.areaType, var.address));
  AppendBigEndian(bytes, on ? kCoilOn : 0, 2);
  AppendModbusCrc(bytes);
  return MakeFrame(bytes, var, kWriteReply);
}

FrameInfo SingleRegisterFrame(const VarInfo& var, int start) {
  QByteArray bytes;
  bytes.reserve(8);
  AppendModbusHead(bytes, var, kWriteSingleRegister, start);
  AppendBigEndian(bytes, RegisterValue(var.data, 0), 2);
  AppendModbusCrc(bytes);
  return MakeFrame(bytes, var, kWriteReply);
}

// A negative count, or one too large for the CRC to cover its frame, gives no frame.
std::optional<FrameInfo> MultipleRegistersFrame(const VarInfo& var, int start) {
  if (var.count < 0 || var.count > kMaxWriteRegisters) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(2 * var.count + 9);
  AppendModbusHead(bytes, var, kWriteMultipleRegisters, start);
  AppendBigEndian(bytes, var.count, 2);
  AppendBigEndian(bytes, 2 * var.count, 1);
  for (int i = 0; i < var.count; ++i) AppendBigEndian(bytes, RegisterValue(var.data, i), 2);
  AppendModbusCrc(bytes);
  return MakeFrame(bytes, var, kWriteReply);
}

// `count` is a number of 16-bit registers; a single one goes out with function code 6.
std::optional<FrameInfo> RegisterWriteFrame(const VarInfo& var, int start) {
  if (var.count == 1) return SingleRegisterFrame(var, start);
  return MultipleRegistersFrame(var, start);
}

}  // namespace

std::optional<FrameInfo> BuildModbusWriteRequest(const VarInfo& var) {
  // X is inputs only: nothing can be written to it.
  if (IsBitArea(var.areaType) && var.areaType != kAreaX) return BitWriteFrame(var);
  if (IsWordArea(var.areaType))
    return RegisterWriteFrame(var, ModbusStartAddress(var.areaType, var.address));
  if (var.areaType == kAreaCV32)
    return RegisterWriteFrame(var, ModbusStartAddress(kAreaCV32, var.address));
  return std::nullopt;
}

}  // namespace rk27
