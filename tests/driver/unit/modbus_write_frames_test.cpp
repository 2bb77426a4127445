// Modbus RTU write requests: function codes 5, 6 and 16, and the write-through into the mirror.
#include <climits>
#include <utility>
#include <vector>

#include "mirror/mirror.h"
#include "support/frame_checks.h"

namespace rk27::test {
namespace {

// The name comes from kAreas, so areaType must be a valid index from 0 to 11. A test that needs an
// invalid area has to set it afterwards.
VarInfo WriteVar(int areaType, int address, int count, QByteArray data, int station = 1) {
  VarInfo var = MakeVar(kAreas[areaType].name, areaType, address, count, station, 1);
  var.data = std::move(data);
  return var;
}

// Register data arrives low byte first and leaves high byte first, so 34 12 is sent as 12 34. A
// coil goes out as FF 00 for on and 00 00 for off. The closing 8 matches the eight-byte Modbus
// answer to a write; it is 0 for station 0, since a broadcast is not answered. Labels such as Y10
// use the octal operand, which is index 8.
std::vector<FrameCase> WriteCases() {
  return {
      {"Y10On", WriteVar(kAreaY, 8, 1, Bytes({0x01})),
       Bytes({0x01, 0x05, 0x01, 0x08, 0xFF, 0x00, 0x0C, 0x04}), 8, 0, 0},
      // Only a first byte of exactly 1 switches the coil on.
      {"Y10FfIsOff", WriteVar(kAreaY, 8, 1, Bytes({0xFF})),
       Bytes({0x01, 0x05, 0x01, 0x08, 0x00, 0x00, 0x4D, 0xF4}), 8, 0, 0},
      {"Y10EmptyDataIsOff", WriteVar(kAreaY, 8, 1, QByteArray()),
       Bytes({0x01, 0x05, 0x01, 0x08, 0x00, 0x00, 0x4D, 0xF4}), 8, 0, 0},
      {"CoilUsesFirstByteOnly", WriteVar(kAreaY, 8, 2, Bytes({0x00, 0x01})),
       Bytes({0x01, 0x05, 0x01, 0x08, 0x00, 0x00, 0x4D, 0xF4}), 8, 0, 0},
      {"M2000Off", WriteVar(kAreaM, 2000, 1, Bytes({0x00})),
       Bytes({0x01, 0x05, 0x1E, 0xD0, 0x00, 0x00, 0xCA, 0x1B}), 8, 0, 0},
      {"OneCoilWhateverCount", WriteVar(kAreaC, 3, 16, Bytes({0x01})),
       WithCrc(Bytes({0x01, 0x05, 0x0E, 0x03, 0xFF, 0x00})), 8, 0, 0},
      {"D0Single", WriteVar(kAreaD, 0, 1, Bytes({0x34, 0x12})),
       Bytes({0x01, 0x06, 0x43, 0x38, 0x12, 0x34, 0x10, 0xF4}), 8, 0, 0},
      {"D0SingleShortDataSendsZero", WriteVar(kAreaD, 0, 1, Bytes({0x34})),
       WithCrc(Bytes({0x01, 0x06, 0x43, 0x38, 0x00, 0x00})), 8, 0, 0},
      {"SD2Single", WriteVar(kAreaSD, 2, 1, Bytes({0xCD, 0xAB})),
       WithCrc(Bytes({0x01, 0x06, 0x62, 0x7A, 0xAB, 0xCD})), 8, 0, 0},
      {"D0Two", WriteVar(kAreaD, 0, 2, Bytes({0x34, 0x12, 0xCD, 0xAB})),
       Bytes({0x01, 0x10, 0x43, 0x38, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD, 0x2E, 0x3D}), 8, 0,
       0},
      {"DataBeyondCountNotSent",
       WriteVar(kAreaD, 0, 2, Bytes({0x34, 0x12, 0xCD, 0xAB, 0xEF, 0x01})),
       Bytes({0x01, 0x10, 0x43, 0x38, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD, 0x2E, 0x3D}), 8, 0,
       0},
      // Register 1 has only its low byte, register 2 nothing: both go out as 0.
      {"RegistersWithoutDataSendZero", WriteVar(kAreaTV, 0, 3, Bytes({0x34, 0x12, 0xCD})),
       WithCrc(
           Bytes({0x01, 0x10, 0x40, 0x00, 0x00, 0x03, 0x06, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00})),
       8, 0, 0},
      {"D0CountZero", WriteVar(kAreaD, 0, 0, QByteArray()),
       Bytes({0x01, 0x10, 0x43, 0x38, 0x00, 0x00, 0x00, 0x41, 0xFF}), 8, 0, 0},
      {"Cv32WholeCounter", WriteVar(kAreaCV32, 0, 2, Bytes({0x45, 0x23, 0x01, 0x00})),
       Bytes({0x01, 0x10, 0x42, 0xC8, 0x00, 0x02, 0x04, 0x23, 0x45, 0x00, 0x01, 0x0D, 0x6B}), 8, 0,
       0},
      // With count 1 only the low half of the counter is written.
      {"Cv32LowHalfOnly", WriteVar(kAreaCV32, 3, 1, Bytes({0x45, 0x23, 0x01, 0x00})),
       WithCrc(Bytes({0x01, 0x06, 0x42, 0xCE, 0x23, 0x45})), 8, 0, 0},
      {"Station0ExpectsNoReply", WriteVar(kAreaD, 0, 1, Bytes({0x34, 0x12}), 0),
       WithCrc(Bytes({0x00, 0x06, 0x43, 0x38, 0x12, 0x34})), 0, 0, 0},
  };
}

class ModbusWriteFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ModbusWriteFrame, BuildsFrame) {
  // One row supplies both the request and the expected result, so the builder is called with
  // exactly the request the frame is compared against.
  ExpectFrame(BuildModbusWriteRequest(GetParam().var), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Framing, ModbusWriteFrame, ::testing::ValuesIn(WriteCases()),
                         FrameCaseName);

// The byte count is the low byte of 2 x count, the registers follow in full.
TEST(ModbusWriteTest, ManyRegistersKeepTheirOrderAndByteCountWraps) {
  QByteArray data;
  // Register i gets low byte i and high byte ~i. The two halves always differ, so swapped bytes or
  // a shifted register cannot pass unnoticed.
  for (int i = 0; i < 200; ++i) data.append(static_cast<char>(i)).append(static_cast<char>(~i));
  const std::optional<FrameInfo> built = BuildModbusWriteRequest(WriteVar(kAreaD, 0, 200, data));
  ASSERT_TRUE(built);
  const QByteArray& frame = built->bytes;
  // Seven header bytes, 200 x 2 data bytes and two CRC bytes make 409.
  ASSERT_EQ(frame.size(), 409);
  EXPECT_EQ(built->sendLength, 409);
  // The quantity 00 C8 is the full 200, but 2 x 200 = 400 = 0x190 does not fit the single count
  // byte, which keeps 0x90.
  EXPECT_EQ(Hex(frame.left(7)), "01 10 43 38 00 C8 90");
  for (int i = 0; i < 200; ++i) {
    // The high byte comes first in the frame, so ~i stands at the even offset from 7 and i right
    // after it.
    ASSERT_EQ(static_cast<uint8_t>(frame[7 + 2 * i]), static_cast<uint8_t>(~i)) << i;
    ASSERT_EQ(static_cast<uint8_t>(frame[8 + 2 * i]), static_cast<uint8_t>(i)) << i;
  }
  // Recomputing the CRC over the first 407 bytes proves that it covers all the registers, not just
  // the wrapped byte count.
  EXPECT_EQ(Hex(frame), Hex(WithCrc(frame.left(407))));
}

// The largest frame whose CRC still covers every byte before it; beyond that, or with a
// negative count, the frame cannot be laid out and none is built.
TEST(ModbusWriteTest, RegisterCountOutsideFrameLimitsBuildsNothing) {
  // This is (65535 - 7) / 2 = 32764 registers. Header and data then take 7 + 65528 = 65535 bytes,
  // the most a 16-bit CRC length can express.
  const int largest = (0xFFFF - 7) / 2;
  // No data is needed for this size check, since registers without data are sent as 0.
  const std::optional<FrameInfo> built =
      BuildModbusWriteRequest(WriteVar(kAreaD, 0, largest, QByteArray()));
  ASSERT_TRUE(built);
  const QByteArray& frame = built->bytes;
  EXPECT_EQ(frame.size(), 2 * largest + 9);
  // Comparing the last two bytes is enough here: WithCrc rebuilds them from the 65535 bytes in
  // front.
  EXPECT_EQ(Hex(frame.right(2)), Hex(WithCrc(frame.left(frame.size() - 2)).right(2)));

  // One register more would put 65537 bytes before the CRC, which a 16-bit length would wrap to 1.
  for (int count : {largest + 1, -1, INT_MIN})
    EXPECT_FALSE(BuildModbusWriteRequest(WriteVar(kAreaD, 0, count, QByteArray()))) << count;
}

TEST(ModbusWriteTest, InputAndUnknownAreasBuildNothing) {
  for (int areaType : {static_cast<int>(kAreaX), -1, 12, INT_MAX}) {
    VarInfo var = WriteVar(kAreaD, 0, 1, Bytes({0x34, 0x12}));
    // The area is replaced after WriteVar has run, because WriteVar indexes kAreas with it and -1,
    // 12 or INT_MAX would read outside that table.
    var.areaType = areaType;
    EXPECT_FALSE(BuildModbusWriteRequest(var)) << areaType;
  }
}

}  // namespace
}  // namespace rk27::test
