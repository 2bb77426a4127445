#include "framing/frame_parts.h"
#include "framing/modbus_functions.h"
#include "mirror/mirror.h"
#include "areas/register_areas.h"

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
void BuildBitWriteFrame(Zerin_RK27_Series& driver, const VarInfo& var) {
  const bool on = !var.data.isEmpty() && var.data[0] == 1;
  QByteArray bytes;
  bytes.reserve(8);
  AppendModbusHead(bytes, var, kWriteSingleCoil, BitAreaStartAddress(var.areaType, var.address));
  AppendBigEndian(bytes, on ? kCoilOn : 0, 2);
  AppendModbusCrc(bytes);
  CommitFrame(driver, bytes, var, kWriteReply);
}

void BuildSingleRegisterFrame(Zerin_RK27_Series& driver, const VarInfo& var, int start) {
  QByteArray bytes;
  bytes.reserve(8);
  AppendModbusHead(bytes, var, kWriteSingleRegister, start);
  AppendBigEndian(bytes, RegisterValue(var.data, 0), 2);
  AppendModbusCrc(bytes);
  CommitFrame(driver, bytes, var, kWriteReply);
}

// A negative count, or one too large for the CRC to cover its frame, gives no frame.
void BuildMultipleRegistersFrame(Zerin_RK27_Series& driver, const VarInfo& var, int start) {
  if (var.count < 0 || var.count > kMaxWriteRegisters) return;
  QByteArray bytes;
  bytes.reserve(2 * var.count + 9);
  AppendModbusHead(bytes, var, kWriteMultipleRegisters, start);
  AppendBigEndian(bytes, var.count, 2);
  AppendBigEndian(bytes, 2 * var.count, 1);
  for (int i = 0; i < var.count; ++i) AppendBigEndian(bytes, RegisterValue(var.data, i), 2);
  AppendModbusCrc(bytes);
  CommitFrame(driver, bytes, var, kWriteReply);
}

// `count` is a number of 16-bit registers; a single one goes out with function code 6.
void BuildRegisterWriteFrame(Zerin_RK27_Series& driver, const VarInfo& var, int start) {
  if (var.count == 1) {
    BuildSingleRegisterFrame(driver, var, start);
  } else {
    BuildMultipleRegistersFrame(driver, var, start);
  }
}

void BuildWordWriteFrame(Zerin_RK27_Series& driver, const VarInfo& var) {
  BuildRegisterWriteFrame(driver, var, WordAreaStartAddress(var.areaType, var.address));
}

void BuildCv32WriteFrame(Zerin_RK27_Series& driver, const VarInfo& var) {
  BuildRegisterWriteFrame(driver, var, ModbusStartAddress(kAreaCV32, var.address));
}

}  // namespace

void BuildModbusWriteRequest(Zerin_RK27_Series& driver, const VarInfo& var) {
  // X is inputs only: nothing can be written to it.
  if (IsBitArea(var.areaType) && var.areaType != kAreaX) {
    BuildBitWriteFrame(driver, var);
  } else if (IsWordArea(var.areaType)) {
    BuildWordWriteFrame(driver, var);
  } else if (var.areaType == kAreaCV32) {
    BuildCv32WriteFrame(driver, var);
  }
  // After a failed exchange SetRegisterData has already written the mirror itself.
  if (!driver.exchangeFailed) WriteThrough(driver, var);
}

}  // namespace rk27
