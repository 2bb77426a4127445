// Compile-time checks of the records that cross the library boundary.
//
// The host compiles the same header with its own compiler, so the field order, the field types
// and the padding between them are part of the binary interface. Offsets are written in terms
// of the pointer width: on the host's 32-bit target they are the host's layout, on a 64-bit build
// they are the natural layout of the same declarations.
#include <zerin_rk27/records.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

constexpr size_t kPointer = sizeof(void*);
constexpr size_t kInt = sizeof(int32_t);

// Rounds an offset up to the alignment of a pointer-wide member.
constexpr size_t PointerAligned(size_t offset) {
  return (offset + alignof(void*) - 1) / alignof(void*) * alignof(void*);
}

static_assert(sizeof(int) == 4, "the records' integers are 32-bit");
static_assert(sizeof(QString) == kPointer && alignof(QString) == alignof(void*),
              "a QString member is one pointer wide");
static_assert(sizeof(QByteArray) == kPointer && alignof(QByteArray) == alignof(void*),
              "a QByteArray member is one pointer wide");

// offsetof is only defined for standard-layout types.
static_assert(std::is_standard_layout_v<ComInfo>);
static_assert(std::is_standard_layout_v<VarInfo>);
static_assert(std::is_standard_layout_v<FrameInfo>);
static_assert(std::is_standard_layout_v<DataItem>);
static_assert(std::is_standard_layout_v<ReadVarDef>);

// The host writes ComInfo before the driver sees it; it must stay a plain block of ints.
static_assert(std::is_trivially_copyable_v<ComInfo>);

#define RK27_CHECK_FIELD(Record, field, Type, offset)                                       \
  static_assert(std::is_same_v<decltype(Record::field), Type>, #Record "." #field " type"); \
  static_assert(offsetof(Record, field) == (offset), #Record "." #field " offset")

// ComInfo: nineteen ints, nothing between them.
RK27_CHECK_FIELD(ComInfo, hostWord1, int, 0 * kInt);
RK27_CHECK_FIELD(ComInfo, hostWord2, int, 1 * kInt);
RK27_CHECK_FIELD(ComInfo, hostWord3, int, 2 * kInt);
RK27_CHECK_FIELD(ComInfo, hostWord4, int, 3 * kInt);
RK27_CHECK_FIELD(ComInfo, blockSize, int, 4 * kInt);
RK27_CHECK_FIELD(ComInfo, hostWord6, int, 5 * kInt);
RK27_CHECK_FIELD(ComInfo, defaultStation, int, 6 * kInt);
RK27_CHECK_FIELD(ComInfo, retryLimit, int, 7 * kInt);
RK27_CHECK_FIELD(ComInfo, retryCount, int, 8 * kInt);
RK27_CHECK_FIELD(ComInfo, perVarStation, int, 9 * kInt);
RK27_CHECK_FIELD(ComInfo, resetOnAttach1, int, 10 * kInt);
RK27_CHECK_FIELD(ComInfo, framesExpected, int, 11 * kInt);
RK27_CHECK_FIELD(ComInfo, framesAnswered, int, 12 * kInt);
RK27_CHECK_FIELD(ComInfo, resetOnAttach2, int, 13 * kInt);
RK27_CHECK_FIELD(ComInfo, relayMode, int, 14 * kInt);
RK27_CHECK_FIELD(ComInfo, linkId, int, 15 * kInt);
RK27_CHECK_FIELD(ComInfo, linkMode, int, 16 * kInt);
RK27_CHECK_FIELD(ComInfo, cycleDone, int, 17 * kInt);
RK27_CHECK_FIELD(ComInfo, notifyTag, int, 18 * kInt);
static_assert(sizeof(ComInfo) == 19 * kInt);

// VarInfo: six ints, two texts, six ints, one byte array (i386: areaType at 32, 60 bytes).
constexpr size_t kVarAreaName = PointerAligned(6 * kInt);
constexpr size_t kVarAreaType = kVarAreaName + 2 * kPointer;
constexpr size_t kVarData = PointerAligned(kVarAreaType + 6 * kInt);
RK27_CHECK_FIELD(VarInfo, ownerId, int, 0 * kInt);
RK27_CHECK_FIELD(VarInfo, itemId, int, 1 * kInt);
RK27_CHECK_FIELD(VarInfo, kind, int, 2 * kInt);
RK27_CHECK_FIELD(VarInfo, relayFlag, int, 3 * kInt);
RK27_CHECK_FIELD(VarInfo, linkId, int, 4 * kInt);
RK27_CHECK_FIELD(VarInfo, result, int, 5 * kInt);
RK27_CHECK_FIELD(VarInfo, areaName, QString, kVarAreaName);
RK27_CHECK_FIELD(VarInfo, addrText, QString, kVarAreaName + kPointer);
RK27_CHECK_FIELD(VarInfo, areaType, int, kVarAreaType);
RK27_CHECK_FIELD(VarInfo, address, int, kVarAreaType + 1 * kInt);
RK27_CHECK_FIELD(VarInfo, station, int, kVarAreaType + 2 * kInt);
RK27_CHECK_FIELD(VarInfo, count, int, kVarAreaType + 3 * kInt);
RK27_CHECK_FIELD(VarInfo, param1, int, kVarAreaType + 4 * kInt);
RK27_CHECK_FIELD(VarInfo, param2, int, kVarAreaType + 5 * kInt);
RK27_CHECK_FIELD(VarInfo, data, QByteArray, kVarData);
static_assert(sizeof(VarInfo) == PointerAligned(kVarData + kPointer));
static_assert(kPointer != 4 || (kVarAreaType == 32 && sizeof(VarInfo) == 60));

// FrameInfo: the frame bytes, four ints, a whole VarInfo, three host words.
constexpr size_t kFrameVar = PointerAligned(kPointer + 4 * kInt);
constexpr size_t kFrameHostWords = kFrameVar + sizeof(VarInfo);
RK27_CHECK_FIELD(FrameInfo, bytes, QByteArray, 0);
RK27_CHECK_FIELD(FrameInfo, sendLength, int, kPointer);
RK27_CHECK_FIELD(FrameInfo, replyLength, int, kPointer + 1 * kInt);
RK27_CHECK_FIELD(FrameInfo, dataOffset, int, kPointer + 2 * kInt);
RK27_CHECK_FIELD(FrameInfo, dataLen, int, kPointer + 3 * kInt);
RK27_CHECK_FIELD(FrameInfo, var, VarInfo, kFrameVar);
RK27_CHECK_FIELD(FrameInfo, hostWord1, int, kFrameHostWords);
RK27_CHECK_FIELD(FrameInfo, hostWord2, int, kFrameHostWords + 1 * kInt);
RK27_CHECK_FIELD(FrameInfo, hostWord3, int, kFrameHostWords + 2 * kInt);
static_assert(sizeof(FrameInfo) == PointerAligned(kFrameHostWords + 3 * kInt));
static_assert(kPointer != 4 || sizeof(FrameInfo) == 92);

// DataItem: the three key ints and the value bytes.
RK27_CHECK_FIELD(DataItem, station, int, 0 * kInt);
RK27_CHECK_FIELD(DataItem, areaType, int, 1 * kInt);
RK27_CHECK_FIELD(DataItem, address, int, 2 * kInt);
RK27_CHECK_FIELD(DataItem, value, QByteArray, PointerAligned(3 * kInt));
static_assert(sizeof(DataItem) == PointerAligned(3 * kInt) + kPointer);

// ReadVarDef: eight bytes, two texts, the count (i386: addrText at 8, 20 bytes).
RK27_CHECK_FIELD(ReadVarDef, hostByte0, uint8_t, 0);
RK27_CHECK_FIELD(ReadVarDef, areaType, uint8_t, 1);
RK27_CHECK_FIELD(ReadVarDef, station, uint8_t, 2);
RK27_CHECK_FIELD(ReadVarDef, hostBytes, uint8_t[5], 3);
RK27_CHECK_FIELD(ReadVarDef, addrText, QString, 8);
RK27_CHECK_FIELD(ReadVarDef, areaName, QString, 8 + kPointer);
RK27_CHECK_FIELD(ReadVarDef, count, int, 8 + 2 * kPointer);
static_assert(sizeof(ReadVarDef) == PointerAligned(8 + 2 * kPointer + kInt));

#undef RK27_CHECK_FIELD

}  // namespace
