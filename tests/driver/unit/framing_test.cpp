// Rules every frame builder shares: the Modbus CRC, the relay byte sum, the area-to-Modbus
// address map, and the FrameInfo bookkeeping.
#include <climits>
#include <random>
#include <vector>

#include "support/frame_checks.h"

namespace rk27::test {
namespace {

// QByteArray hands out char pointers while the checksum functions take uint8_t. The result points
// into `bytes`, so it is good only while that array lives and is not changed.
const uint8_t* Data(const QByteArray& bytes) {
  return reinterpret_cast<const uint8_t*>(bytes.constData());
}

// The CRC exactly as Modbus RTU defines it, one bit at a time.
uint16_t BitwiseCrc(const uint8_t* bytes, size_t length) {
  // The register starts at all ones, so a length of 0 returns 0xFFFF without entering the loop.
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    // Bits are taken lowest first, which is why the shift goes right and the polynomial appears in
    // its reflected form, 0xA001.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

TEST(ModbusCrc16, EmptyInputGivesInitialValue) {
  EXPECT_EQ(ModbusCrc16(nullptr, 0), 0xFFFF);
}

TEST(ModbusCrc16, ReadOneRegisterRequestEndsIn840A) {
  // The CRC goes out low byte first: the value 0x0A84 becomes the closing bytes 84 0A.
  EXPECT_EQ(Hex(WithCrc(Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}))), "01 03 00 00 00 01 84 0A");
}

// Every length around the eight-byte blocks, so block and tail handling both count.
TEST(ModbusCrc16, MatchesBitwiseDefinitionForEveryPrefixLength) {
  // The fixed seed gives the same bytes in each run, so a failing length can be reproduced.
  std::mt19937 random(27);
  std::vector<uint8_t> bytes(300);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  for (uint16_t length = 0; length <= bytes.size(); ++length)
    ASSERT_EQ(ModbusCrc16(bytes.data(), length), BitwiseCrc(bytes.data(), length))
        << "length " << length;
}

TEST(ByteSum, SumsUnsignedBytesWithoutTruncation) {
  EXPECT_EQ(ByteSum(nullptr, 0), 0u);
  // 300 x 255 is 76500, more than 16 bits hold, so a sum kept in a uint16_t would fail here.
  const QByteArray ones(300, static_cast<char>(0xFF));
  EXPECT_EQ(ByteSum(Data(ones), 300), 300u * 0xFF);
  EXPECT_EQ(ByteSum(Data(ones), 2), 2u * 0xFF);  // only the first `length` bytes
  const QByteArray most(0xFFFF, static_cast<char>(0xFF));
  EXPECT_EQ(ByteSum(Data(most), 0xFFFF), 0xFFFFu * 0xFF);
}

struct AddressCase {
  int areaType;
  int address;
  int start;
};

TEST(ModbusStartAddress, MapsEveryAreaToItsBase) {
  // The M rows on both sides of 1536 pin the change of base: M2000 is 0x1D00 + (2000 - 1536) =
  // 0x1ED0. Area 11 advances two registers per counter, so index 55 gives 0x42C8 + 110 = 0x4336.
  // Unknown areas give 0 whatever the index.
  const AddressCase cases[] = {
      {0, 0, 0x0000},    {0, 255, 0x00FF},  {1, 0, 0x0100},    {1, 8, 0x0108},    {2, 0, 0x0200},
      {2, 1535, 0x07FF}, {2, 1536, 0x1D00}, {2, 2000, 0x1ED0}, {2, 7999, 0x363F}, {3, 0, 0x0F00},
      {4, 0, 0x0800},    {5, 0, 0x0C00},    {6, 0, 0x0E00},    {7, 0, 0x4338},    {7, 100, 0x439C},
      {7, 7999, 0x6277}, {8, 0, 0x6278},    {9, 0, 0x4000},    {10, 0, 0x4200},   {10, 199, 0x42C7},
      {11, 0, 0x42C8},   {11, 1, 0x42CA},   {11, 55, 0x4336},  {-1, 5, 0},        {12, 5, 0},
      {INT_MIN, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ModbusStartAddress(c.areaType, c.address), c.start)
        << "area " << c.areaType << " index " << c.address;
}

TEST(ModbusStartAddress, WrapsLikeThirtyTwoBitArithmetic) {
  // The expected sums are formed in unsigned arithmetic, because overflow of a signed int is
  // undefined in C++.
  EXPECT_EQ(ModbusStartAddress(7, INT_MAX), static_cast<int>(0x4338u + 0x7FFFFFFFu));
  // Doubling INT_MAX gives 0xFFFFFFFE, that is -2, so the result wraps to 0x42C6.
  EXPECT_EQ(ModbusStartAddress(11, INT_MAX), static_cast<int>(0x42C8u + 2u * 0x7FFFFFFFu));
  // A negative M index is below 1536 and so takes the lower base.
  EXPECT_EQ(ModbusStartAddress(2, INT_MIN), static_cast<int>(0x0200u + 0x80000000u));
}

using Builder = std::optional<FrameInfo> (*)(const VarInfo&);

class EveryBuilder : public ::testing::TestWithParam<Builder> {};

// The frame keeps the whole request, including fields no frame form sends.
TEST_P(EveryBuilder, CopiesWholeRequestAndLeavesHostWordsZero) {
  // The numbers given to ownerId through param2 all differ, so a field copied into the wrong place
  // shows up. The read builders receive this write request too and must still build a frame.
  VarInfo var = MakeVar("D", kAreaD, 3, 1, 2, kKindWrite);
  var.ownerId = 4;
  var.itemId = 5;
  var.relayFlag = 6;
  var.linkId = 7;
  var.result = 8;
  var.addrText = QStringLiteral("3");
  var.param1 = 9;
  var.param2 = 10;
  var.data = Bytes({0x34, 0x12});
  const std::optional<FrameInfo> built = GetParam()(var);
  ASSERT_TRUE(built);
  const FrameInfo& frame = *built;
  ExpectSameVar(frame.var, var);
  EXPECT_EQ(frame.sendLength, frame.bytes.size());
  EXPECT_EQ(frame.hostWord1, 0);
  EXPECT_EQ(frame.hostWord2, 0);
  EXPECT_EQ(frame.hostWord3, 0);
}

INSTANTIATE_TEST_SUITE_P(Framing, EveryBuilder,
                         ::testing::Values(&BuildModbusReadRequest, &BuildModbusWriteRequest,
                                           &BuildRelayReadRequest, &BuildRelayWriteRequest));

}  // namespace
}  // namespace rk27::test
