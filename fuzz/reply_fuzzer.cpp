// Fuzzes reply handling: any bytes, with any stated length, as the reply to a pending frame of any
// form, checked against the result code that the reply rules give and against the mirror bytes
// that decoding may touch.
//
// Input layout (multi-byte fields most significant byte first):
//   0      flags: bits 0-1 list (0 cyclic, 1 one-shot, 2 forced write, 3 write), bit 2 relay
//          frames, bit 3 another link, bit 4 per-station store, bit 5 station 0, bit 6 reply
//          built well formed for the frame (the rest is its payload), bit 7 kind from byte 12
//   1      areaType (signed)      2      area name: 0 the area's own, 1-14 a table entry, else junk
//   3-6    address (int32)        7-10   count (int32)
//   11     ownerId (signed)       12     kind (signed)
//   13     bits 0-1 retryLimit, bits 2-4 stated length: 0 reply size, 1 expected length, 2 zero,
//          3 one, 4 size + 1, 5 size - 1, 6 minus one, 7 bytes 14-17
//   14-17  stated length (int32)  18     n, then n bytes of write data
//   rest   the reply, or its payload (bit 6)
#include <QByteArray>
#include <cstdint>
#include <optional>

#include "core/setup.h"
#include "exchange/exchange.h"
#include "framing/modbus_functions.h"
#include "fuzz/driver_checks.h"
#include "fuzz/fuzz_input.h"
#include "mirror/mirror.h"
#include "planning/planning.h"

namespace rk27::fuzz {
namespace {

enum Flags {
  kListMask = 3,
  kRelay = 1 << 2,
  kOtherLink = 1 << 3,
  kPerStation = 1 << 4,
  kBroadcast = 1 << 5,
  kWellFormed = 1 << 6,
  kRawKind = 1 << 7
};
enum List { kCyclic = 0, kOnce = 1, kForcedWrite = 2, kWrite = 3 };

constexpr int kOwnLink = 1;

struct Case {
  int flags = 0;
  VarInfo var;
  int retryLimit = 0;
  int lengthMode = 0;
  int rawLength = 0;
  QByteArray body;
};

QString AreaNameFor(int areaType, int selector, FuzzInput& in) {
  static const char* const kNames[] = {"X", "Y",  "M",  "SM", "S",    "T", "C",
                                       "D", "SD", "TV", "CV", "CV32", "d", "CV3"};
  if (selector == 0)
    return IsArea(areaType) ? QString::fromLatin1(kAreas[areaType].name) : QString();
  if (selector <= 14) return QString::fromLatin1(kNames[selector - 1]);
  return QString::fromLatin1(in.Bytes(2));
}

Case Decode(FuzzInput& in) {
  Case c;
  c.flags = in.Byte();
  VarInfo& var = c.var;
  var.areaType = static_cast<int8_t>(in.Byte());
  const int nameSelector = in.Byte();
  var.address = static_cast<int>(in.Raw32());
  var.count = static_cast<int>(in.Raw32());
  var.ownerId = static_cast<int8_t>(in.Byte());
  const int rawKind = static_cast<int8_t>(in.Byte());
  const int modes = in.Byte();
  c.retryLimit = modes & 3;
  c.lengthMode = (modes >> 2) & 7;
  c.rawLength = static_cast<int>(in.Raw32());
  var.data = in.Bytes(in.Byte());
  var.areaName = AreaNameFor(var.areaType, nameSelector, in);
  const int list = c.flags & kListMask;
  var.kind = (c.flags & kRawKind) ? rawKind : (list >= kForcedWrite ? 1 : 0);
  var.station = (c.flags & kBroadcast) ? 0 : 1 + (nameSelector & 7);
  var.linkId = (c.flags & kOtherLink) ? kOwnLink + 1 + (rawKind & 3) : kOwnLink;
  var.itemId = rawKind;
  c.body = in.Rest();
  return c;
}

void Queue(Zerin_RK27_Series& driver, VarInfo& var, int list) {
  switch (list) {
    case kCyclic:
      AddListReadVar(driver, &var);
      break;
    case kOnce:
      AddListOnceReadVar(driver, &var, 1);
      break;
    default:
      AddListWriteVar(driver, &var, list == kForcedWrite ? 1 : 0);
      break;
  }
}

int StatedLength(const Case& c, const QByteArray& reply, const FrameInfo& frame) {
  switch (c.lengthMode) {
    case 0:
      return reply.size();
    case 1:
      return frame.replyLength;
    case 2:
      return 0;
    case 3:
      return 1;
    case 4:
      return reply.size() + 1;
    case 5:
      return reply.size() - 1;
    case 6:
      return -1;
    default:
      return c.rawLength;
  }
}

bool CrcMatches(const QByteArray& reply, int length) {
  if (length < 2 || length > reply.size()) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  const uint16_t crc = ModbusCrc16(bytes, static_cast<uint16_t>(length - 2));
  return bytes[length - 2] == (crc & 0xFF) && bytes[length - 1] == (crc >> 8);
}

// A reply to one of the driver's own Modbus frames must echo its station and function code; a
// read reply must state the byte count the frame asked for, and a write reply must echo the
// frame's address and value or quantity (bytes 2 to 5).
bool AnswersFrame(const FrameInfo& frame, const QByteArray& reply, int length) {
  if (frame.bytes.size() < 2 || length < 4) return false;
  if (reply[0] != frame.bytes[0] || reply[1] != frame.bytes[1]) return false;
  const int function = static_cast<uint8_t>(frame.bytes[1]);
  if (function != kReadCoils && function != kReadHoldingRegisters)
    return frame.bytes.size() >= 6 && length >= 8 && reply.mid(2, 4) == frame.bytes.mid(2, 4);
  return length >= 5 && static_cast<uint8_t>(reply[2]) == frame.dataLen;
}

// The code a final outcome gets: the reply rules applied to the frame, the reply and its length.
int ExpectedFinalCode(const FrameInfo& frame, const QByteArray& reply, int length, bool own,
                      bool relay) {
  const int k =
      (frame.var.ownerId >= 0 && frame.var.ownerId < kResultOwnerSlots) ? frame.var.ownerId : 0;
  const int base = own ? 0 : kResultOtherLink;
  if (length == 0 && frame.replyLength != kReplyNone) return base + kResultNoReply + k;
  if (length != frame.replyLength && frame.replyLength != kReplyAnyLength)
    return base + kResultWrongLength + k;
  const bool broadcastSilence = frame.var.station == 0 && length == 0;
  const bool valid =
      broadcastSilence ||
      (CrcMatches(reply, length) && (frame.var.kind == kKindRead || frame.var.kind == kKindWrite) &&
       (!own || relay || AnswersFrame(frame, reply, length)));
  if (!valid) return base + kResultBadReply + k;
  return own ? kResultAccepted : kResultOtherLink;
}

// In the mirror form an accepted own-link read sets every unit of the frame that lies inside its
// area to the reply's payload, and changes no byte of another area.
void RequireDecoded(Zerin_RK27_Series& driver, const FrameInfo& frame, const QByteArray& reply) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
  const long long o = frame.dataOffset, a = frame.var.address, size = reply.size();
  const int t = frame.var.areaType;
  if (a < 0) return;  // no unit of a negative start lies inside an area
  if (IsBitArea(t) && a % 8 == 0) {
    for (long long j = 0; j < frame.dataLen && o + j < size; ++j) {
      const uint8_t* byte = driver.mirror.AreaByte(t, a / 8 + j);
      if (byte) Require(*byte == bytes[o + j], "bit payload byte not decoded");
    }
  } else if (IsBitArea(t)) {
    // Off a byte boundary payload bit i is unit a + i.
    for (long long i = 0; i < 8 * frame.dataLen && o + i / 8 < size; ++i) {
      const uint8_t* byte = driver.mirror.BitByte(t, a + i);
      if (!byte) continue;
      Require(((*byte >> ((a + i) % 8)) & 1) == ((bytes[o + i / 8] >> (i % 8)) & 1),
              "bit of an unaligned read not decoded to its own unit");
    }
  } else if (IsArea(t)) {
    const int width = t == kAreaCV32 ? 4 : 2;
    for (long long k = 0; k < frame.dataLen / width && o + width * k + width - 1 < size; ++k) {
      const uint8_t* unit = driver.mirror.UnitBytes(t, a + k);
      if (!unit) continue;
      const uint8_t* wire = bytes + o + width * k;  // each 16-bit half high byte first
      Require(unit[0] == wire[1] && unit[1] == wire[0], "low half of a unit not decoded");
      if (width == 4) Require(unit[2] == wire[3] && unit[3] == wire[2], "high half not decoded");
    }
  }
}

// Items are created only under the frame's own key range: its station and area.
void RequireItemsOfFrame(const Zerin_RK27_Series& driver, const FrameInfo& frame) {
  for (const DataItem& item : driver.DataItemList)
    Require(item.station == frame.var.station && item.areaType == frame.var.areaType,
            "item created outside the frame's station and area");
}

void Run(const uint8_t* data, size_t size) {
  static std::optional<Zerin_RK27_Series> driver;
  static ComInfo info;
  driver.emplace();  // a fresh state in the same storage: nothing carries over between inputs

  FuzzInput in(data, size);
  Case c = Decode(in);
  info = ComInfo{};
  info.blockSize = 32;
  info.defaultStation = 1;
  info.retryLimit = c.retryLimit;
  info.linkId = kOwnLink;
  info.relayMode = (c.flags & kRelay) ? 1 : 0;
  info.perVarStation = (c.flags & kPerStation) ? 1 : 0;
  SetComInfo(*driver, &info);

  const int list = c.flags & kListMask;
  Queue(*driver, c.var, list);
  RegisterMirror before = driver->mirror;
  const FrameInfo* frame = ComCommunication(*driver);
  RequireInvariants(*driver);
  Require(!ChangedOutsideArea(before, driver->mirror, c.var.areaType),
          "building a frame wrote outside its area");
  if (!frame) {
    Require(DataCom(*driver, &c.body, c.rawLength)->result == kResultAccepted,
            "no frame pending but not accepted");
    return;
  }
  Require(frame == &driver->FrameList.first(), "returned frame is not the pending one");

  const FrameInfo pending = *frame;  // DataCom removes the frame it answers
  const QByteArray reply = (c.flags & kWellFormed) ? WellFormedReply(pending, c.body) : c.body;
  const int length = StatedLength(c, reply, pending);
  const bool own = pending.var.linkId == info.linkId;
  const int finalCode = ExpectedFinalCode(pending, reply, length, own, info.relayMode != 0);
  const bool accepted = finalCode == kResultAccepted || finalCode == kResultOtherLink;

  // The same reply each time: a failure is retried retryLimit times, then given up.
  for (int attempt = 0; attempt <= c.retryLimit; ++attempt) {
    before = driver->mirror;
    const VarInfo* result = DataCom(*driver, &reply, length);
    RequireInvariants(*driver);
    Require(result == &driver->ResultInfo, "DataCom returned another record");
    Require(!ChangedOutsideArea(before, driver->mirror, pending.var.areaType),
            "decoding wrote outside the frame's area");
    const bool last = accepted || attempt == c.retryLimit;
    Require(result->result == (last ? finalCode : 0), "result code differs from the reply rules");
    Require(result->address == pending.var.address && result->ownerId == pending.var.ownerId &&
                result->data.isEmpty(),
            "ResultInfo does not describe the request");
    Require(driver->FrameList.isEmpty() == last, "frame pending after its request ended");
    if (last) break;
  }
  if (accepted && own && pending.var.kind == kKindRead) {
    if (info.perVarStation == 0) RequireDecoded(*driver, pending, reply);
  }
  if (info.perVarStation != 0) RequireItemsOfFrame(*driver, pending);
  Require(driver->WriteVarList.isEmpty() && driver->OnceReadVarList.isEmpty(),
          "an ended write or one-shot read is still queued");
  Require(driver->ReadVarList.size() == (list == kCyclic ? 1 : 0), "cyclic list changed size");
}

}  // namespace
}  // namespace rk27::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rk27::fuzz::Run(data, size);
  return 0;
}
