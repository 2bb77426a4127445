#include <array>
#include <string>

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
  return ReadFrame(var, kReadCoils, BitAreaStartAddress(var.areaType, var.address),
                   8 * int64_t{var.count}, var.count);
}

FrameInfo WordReadFrame(const VarInfo& var) {
  return ReadFrame(var, kReadHoldingRegisters, WordAreaStartAddress(var.areaType, var.address),
                   var.count, 2 * int64_t{var.count});
}

// Asks for count - 1 counters of two registers each.
FrameInfo Cv32ReadFrame(const VarInfo& var) {
  const int64_t registers = 2 * (int64_t{var.count} - 1);
  return ReadFrame(var, kReadHoldingRegisters, ModbusStartAddress(kAreaCV32, var.address),
                   registers, 2 * registers);
}

// Lengths of the area names, so that a name of another length is passed over at once.
constexpr std::array<int, kAreaCount> kAreaNameLengths = [] {
  std::array<int, kAreaCount> lengths{};
  for (int area = 0; area < kAreaCount; ++area)
    lengths[area] = static_cast<int>(std::char_traits<char>::length(kAreas[area].name));
  return lengths;
}();

// Whether `name` is exactly the area's name (case counts). Every frame looks its area up by name,
// and seven names are one letter long, so the letters are compared here rather than in calls
// into Qt.
bool IsNamed(const QString& name, int area) {
  if (name.size() != kAreaNameLengths[area]) return false;
  const QChar* letters = name.constData();
  for (int i = 0; i < kAreaNameLengths[area]; ++i)
    if (letters[i].unicode() != static_cast<unsigned char>(kAreas[area].name[i])) return false;
  return true;
}

// The area whose name is exactly `name`, or -1.
int AreaNamed(const QString& name) {
  for (int area = 0; area < kAreaCount; ++area)
    if (IsNamed(name, area)) return area;
  return -1;
}

}  // namespace

std::optional<FrameInfo> BuildModbusReadRequest(const VarInfo& var) {
  // The form follows the name; the start address follows var.areaType, even where they differ.
  const int named = AreaNamed(var.areaName);
  if (IsBitArea(named)) return BitReadFrame(var);
  if (IsWordArea(named)) return WordReadFrame(var);
  if (named == kAreaCV32) return Cv32ReadFrame(var);
  return std::nullopt;
}

}  // namespace rk27
