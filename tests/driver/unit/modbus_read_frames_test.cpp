// Modbus RTU read requests: one eight-byte frame per request, its form chosen by area number.
#include <climits>
#include <vector>

#include "support/frame_checks.h"

namespace rk27::test {
namespace {

std::vector<FrameCase> ReadCases() {
  return {
      {"D100Count10", MakeVar("D", kAreaD, 100, 10),
       Bytes({0x01, 0x03, 0x43, 0x9C, 0x00, 0x0A, 0x10, 0x67}), 25, 3, 20},
      {"X0FourBytesIs32Coils", MakeVar("X", kAreaX, 0, 4),
       Bytes({0x01, 0x01, 0x00, 0x00, 0x00, 0x20, 0x3D, 0xD2}), 9, 3, 4},
      {"M2000UpperBase", MakeVar("M", kAreaM, 2000, 2),
       Bytes({0x01, 0x01, 0x1E, 0xD0, 0x00, 0x10, 0x3A, 0x17}), 7, 3, 2},
      // The base follows the start index alone: a range across M1536 stays one lower-base range.
      {"M1528AcrossBasesStaysLower", MakeVar("M", kAreaM, 1528, 2),
       WithCrc(Bytes({0x01, 0x01, 0x07, 0xF8, 0x00, 0x10})), 7, 3, 2},
      {"SD8000", MakeVar("SD", kAreaSD, 0, 1),
       Bytes({0x01, 0x03, 0x62, 0x78, 0x00, 0x01, 0x1B, 0xAB}), 7, 3, 2},
      {"TV5", MakeVar("TV", kAreaTV, 5, 3), WithCrc(Bytes({0x01, 0x03, 0x40, 0x05, 0x00, 0x03})),
       11, 3, 6},
      // CV32 asks for count - 1 counters of two registers each.
      {"Cv32Count2IsOneCounter", MakeVar("CV32", kAreaCV32, 0, 2),
       Bytes({0x01, 0x03, 0x42, 0xC8, 0x00, 0x02, 0x51, 0x8D}), 9, 3, 4},
      {"Cv32Count4IsThreeCounters", MakeVar("CV32", kAreaCV32, 1, 4),
       WithCrc(Bytes({0x01, 0x03, 0x42, 0xCA, 0x00, 0x06})), 17, 3, 12},
      {"Station0ExpectsNoReply", MakeVar("D", kAreaD, 100, 10, 0),
       WithCrc(Bytes({0x00, 0x03, 0x43, 0x9C, 0x00, 0x0A})), 0, 0, 0},
      {"StationSentAsLowByte", MakeVar("D", kAreaD, 0, 1, 0x1FF),
       WithCrc(Bytes({0xFF, 0x03, 0x43, 0x38, 0x00, 0x01})), 7, 3, 2},
      // The area number picks the form and the start; the name is carried, never read.
      {"WordNameWithBitAreaReadsTheCoils", MakeVar("D", kAreaSM, 100, 1),
       WithCrc(Bytes({0x01, 0x01, 0x0F, 0x64, 0x00, 0x08})), 6, 3, 1},
      {"BitNameWithWordAreaReadsTheRegisters", MakeVar("M", kAreaD, 100, 1),
       Bytes({0x01, 0x03, 0x43, 0x9C, 0x00, 0x01, 0x51, 0xA0}), 7, 3, 2},
      {"WordNameWithCv32AreaReadsCounters", MakeVar("D", kAreaCV32, 1, 3),
       WithCrc(Bytes({0x01, 0x03, 0x42, 0xCA, 0x00, 0x04})), 13, 3, 8},
      {"Cv32NameWithWordAreaReadsRegisters", MakeVar("CV32", kAreaD, 3, 2),
       WithCrc(Bytes({0x01, 0x03, 0x43, 0x3B, 0x00, 0x02})), 9, 3, 4},
      // 16-bit fields carry the low bits of the 32-bit values.
      {"StartAddressLow16Bits", MakeVar("D", kAreaD, 0x10000, 1),
       WithCrc(Bytes({0x01, 0x03, 0x43, 0x38, 0x00, 0x01})), 7, 3, 2},
      {"CoilQuantityLow16Bits", MakeVar("C", kAreaC, 0, 0x2001),
       WithCrc(Bytes({0x01, 0x01, 0x0E, 0x00, 0x00, 0x08})), 0x2006, 3, 0x2001},
  };
}

class ModbusReadFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ModbusReadFrame, BuildsFrame) {
  ExpectFrame(BuildModbusReadRequest(GetParam().var), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Framing, ModbusReadFrame, ::testing::ValuesIn(ReadCases()), FrameCaseName);

class ModbusReadName : public ::testing::TestWithParam<const char*> {};

// Whatever the name, area 7 is read as holding registers of D, and the name is carried along.
TEST_P(ModbusReadName, AnyNameOfAreaDReadsD) {
  const VarInfo var = MakeVar(GetParam(), kAreaD, 100, 1);
  ExpectFrame(BuildModbusReadRequest(var),
              {GetParam(), var, Bytes({0x01, 0x03, 0x43, 0x9C, 0x00, 0x01, 0x51, 0xA0}), 7, 3, 2});
}

INSTANTIATE_TEST_SUITE_P(Framing, ModbusReadName,
                         ::testing::Values("D", "d", "cv32", "D ", " D", "S D", "", "DD", "M"));

// Outside the twelve areas there is nothing to read, whatever the name says.
TEST(ModbusReadArea, AnAreaOutsideTheTwelveBuildsNothing) {
  for (const int areaType : {-1, int{kAreaCount}, 255})
    EXPECT_FALSE(BuildModbusReadRequest(MakeVar("D", areaType, 0, 1))) << areaType;
}

// A CV32 count below 2 names no counter (count - 1 in Modbus form, count / 2 in relay form): no
// frame asks for none, nor for 0xFFFE registers.
TEST(ModbusReadArea, ACv32CountThatNamesNoCounterBuildsNothing) {
  for (const int count : {1, 0, -1, INT_MIN}) {
    EXPECT_FALSE(BuildModbusReadRequest(MakeVar("CV32", kAreaCV32, 0, count))) << count;
    EXPECT_FALSE(BuildRelayReadRequest(MakeVar("CV32", kAreaCV32, 0, count))) << count;
  }
}

}  // namespace
}  // namespace rk27::test
