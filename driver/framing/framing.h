// Request framing: one request becomes one Modbus RTU or relay frame, and a reply is checked
// against the frame it answers. Pure functions of the records: scheduling puts a frame on
// FrameList and DataCom acts on a reply's check.
#ifndef ZERIN_RK27_FRAMING_H
#define ZERIN_RK27_FRAMING_H

#include <zerin_rk27/records.h>

#include <cstdint>
#include <optional>

namespace rk27 {

// The station that addresses every device at once and that no device answers.
inline constexpr int kBroadcastStation = 0;

// CRC-16 of Modbus RTU (initial 0xFFFF, reflected polynomial 0xA001, no final XOR).
uint16_t ModbusCrc16(const uint8_t* bytes, uint16_t length);

// Modbus start address of a unit, in 32-bit arithmetic; frames carry its low 16 bits.
int ModbusStartAddress(int areaType, int address);

// Sum of the first `length` bytes, each unsigned; relay frames carry its low 8 bits.
uint32_t ByteSum(const uint8_t* bytes, uint16_t length);

// The frame of a read or write request, in relay form when `relay` is set and in Modbus RTU form
// otherwise; none when the request has no frame (a write to X, an unknown area or name, a count
// the frame cannot hold). The frame carries a copy of the request.
std::optional<FrameInfo> BuildReadFrame(const VarInfo& var, bool relay);
std::optional<FrameInfo> BuildWriteFrame(const VarInfo& var, bool relay);

// The four forms behind them.
std::optional<FrameInfo> BuildModbusReadRequest(const VarInfo& var);
std::optional<FrameInfo> BuildModbusWriteRequest(const VarInfo& var);
std::optional<FrameInfo> BuildRelayReadRequest(const VarInfo& var);
std::optional<FrameInfo> BuildRelayWriteRequest(const VarInfo& var);

// What a reply is, checked against the frame it answers.
enum class ReplyCheck {
  kValidRead,   // a read's reply, to be decoded
  kValidWrite,  // a write's reply, or the silence a broadcast expects
  kNoReply,     // nothing came although a reply was expected
  kBadLength,   // the length differs from the expected one
  kInvalid      // the CRC fails, the request kind is unknown, or it answers another request
};

// The whole reply check: length, CRC, and, when `matchRequest` is set (the driver's own Modbus
// frames), that the station, the function code and a read's byte count are the frame's.
ReplyCheck CheckReply(const FrameInfo& frame, const QByteArray& reply, int length,
                      bool matchRequest);

}  // namespace rk27

#endif
