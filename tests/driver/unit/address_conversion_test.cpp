// Device address text to area index.
#include "core/address_conversion.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstring>

#include "mirror/mirror.h"
#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

struct AddressCase {
  unsigned int areaType;
  const char* text;
  int index;
};

class AddressConversion : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressConversion, GivesIndexOfFirstUnit) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(AddressToIndex(c.areaType, QString::fromLatin1(c.text)), c.index);
}

INSTANTIATE_TEST_SUITE_P(OctalBitAreas, AddressConversion,
                         ::testing::Values(AddressCase{0, "17", 15}, AddressCase{0, "10", 8},
                                           AddressCase{0, "0", 0}, AddressCase{0, "377", 255},
                                           AddressCase{1, "7", 7}));

INSTANTIATE_TEST_SUITE_P(
    DecimalAreasFromZero, AddressConversion,
    ::testing::Values(AddressCase{2, "13", 13}, AddressCase{4, "4095", 4095},
                      AddressCase{5, "12", 12}, AddressCase{6, "255", 255}, AddressCase{7, "0", 0},
                      AddressCase{7, "7999", 7999}, AddressCase{7, "-5", -5},
                      AddressCase{7, "2147483647", 2147483647}, AddressCase{9, "511", 511},
                      AddressCase{10, "200", 200},  // only CV32 counts from 200
                      AddressCase{10, "17", 17}));  // decimal, unlike X and Y

INSTANTIATE_TEST_SUITE_P(AreasCountingFromAbove0, AddressConversion,
                         ::testing::Values(AddressCase{3, "8000", 0}, AddressCase{3, "8005", 5},
                                           AddressCase{3, "8511", 511}, AddressCase{3, "7999", -1},
                                           AddressCase{3, "abc", -1}, AddressCase{3, "", -1},
                                           AddressCase{8, "8000", 0}, AddressCase{8, "8123", 123},
                                           AddressCase{8, "7999", -1}, AddressCase{8, "xyz", -1},
                                           AddressCase{11, "200", 0}, AddressCase{11, "255", 55},
                                           AddressCase{11, "199", -1}, AddressCase{11, "", -1},
                                           AddressCase{11, "-300", -1}));

// A text that is no number in its area's radix names no unit, in every area.
INSTANTIATE_TEST_SUITE_P(TextsThatAreNoNumberAreInvalid, AddressConversion,
                         ::testing::Values(AddressCase{1, "8", -1}, AddressCase{1, "9", -1},
                                           AddressCase{0, "18", -1}, AddressCase{0, "", -1},
                                           AddressCase{2, "M5", -1}, AddressCase{7, "abc", -1},
                                           AddressCase{7, "", -1}, AddressCase{7, "2147483648", -1},
                                           AddressCase{10, "1.5", -1}, AddressCase{12, "x", -1},
                                           AddressCase{4294967295u, "", -1}));

INSTANTIATE_TEST_SUITE_P(
    OtherAreaNumbersAreDecimal, AddressConversion,
    ::testing::Values(AddressCase{12, "17", 17}, AddressCase{12, "8", 8},
                      AddressCase{4294967295u, "17", 17}, AddressCase{4294967295u, "-3", -3},
                      AddressCase{4294967284u, "8000", 8000}));  // -12: not SM, no start

// Every caller refuses such a text instead of working on the area's first unit: a read, a write
// to the mirror or the device (an output, for Y), a one-shot read, and the rebuild.
TEST_F(DriverTest, EveryCallerRefusesATextThatIsNoNumber) {
  const struct {
    int areaType;
    const char* text;
  } table[] = {{kAreaY, "8"},   {kAreaX, ""}, {kAreaM, "M5"},
               {kAreaD, "abc"}, {kAreaD, ""}, {kAreaCV, "2147483648"}};
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << kAreas[row.areaType].name << " '" << row.text << "'");
    const QString name = QString::fromLatin1(kAreas[row.areaType].name);
    const QString text = QString::fromLatin1(row.text);
    const QByteArray data = Bytes({1, 0, 1, 0});
    const RegisterMirror before = driver.mirror;

    QByteArray out = Bytes({0x55});
    EXPECT_EQ(GetRegisterData(driver, row.areaType, &text, 1, &out, 2), 0);
    EXPECT_EQ(Hex(out), "55");
    for (int linkMode : {0, kLinkModeDevice}) {
      info.linkMode = linkMode;
      EXPECT_EQ(SetRegisterData(driver, &name, row.areaType, &text, 1, &data, 2, 0, 0), 0);
    }
    EXPECT_EQ(std::memcmp(before.bytes, driver.mirror.bytes, kMirrorBytes), 0);
    EXPECT_TRUE(driver.WriteVarList.isEmpty());

    VarInfo once = MakeVar(kAreas[row.areaType].name, row.areaType, 0, 1);
    once.addrText = text;
    EXPECT_EQ(AddListOnceReadVar(driver, &once, 0), 0);
    EXPECT_TRUE(driver.OnceReadVarList.isEmpty());

    ReadVarDef def{};
    def.areaType = static_cast<uint8_t>(row.areaType);
    def.addrText = text;
    def.areaName = name;
    def.count = 1;
    QList<ReadVarDef*> defs{&def};
    RebuildReadList(driver, &defs);
    EXPECT_TRUE(driver.ReadVarList.isEmpty());
  }
}

}  // namespace
}  // namespace rk27::test
