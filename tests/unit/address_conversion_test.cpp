// Device address text to area index.
#include <gtest/gtest.h>

#include <QString>

#include "planning/planning.h"

namespace rk27::test {
namespace {

// Runs one check over tables of rows, each giving an area number, an address text and the index
// AddressToIndex must return. The tables are split by rule: octal areas, decimal areas from zero,
// areas with a higher first address, and numbers outside those areas.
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

// Octal "17" is 1*8+7 = 15 and "377" is 3*64+7*8+7 = 255. One digit outside 0-7 voids the whole
// text: "18" gives 0, not the 1 before the bad digit.
INSTANTIATE_TEST_SUITE_P(OctalBitAreas, AddressConversion,
                         ::testing::Values(AddressCase{0, "17", 15}, AddressCase{0, "10", 8},
                                           AddressCase{0, "0", 0}, AddressCase{0, "377", 255},
                                           AddressCase{1, "7", 7},
                                           AddressCase{1, "8", 0},  // no octal number: counts as 0
                                           AddressCase{1, "9", 0}, AddressCase{0, "18", 0},
                                           AddressCase{0, "", 0}));

// A negative text passes through unclamped, "-5" giving -5, so an index from these areas can lie
// before the area. 2147483647 is the largest 32-bit signed value; one more no longer parses.
INSTANTIATE_TEST_SUITE_P(
    DecimalAreasFromZero, AddressConversion,
    ::testing::Values(
        AddressCase{2, "13", 13}, AddressCase{4, "4095", 4095}, AddressCase{5, "12", 12},
        AddressCase{6, "255", 255}, AddressCase{7, "0", 0}, AddressCase{7, "7999", 7999},
        AddressCase{7, "abc", 0},  // not a number: index 0, not -1
        AddressCase{7, "", 0}, AddressCase{7, "-5", -5}, AddressCase{7, "2147483647", 2147483647},
        AddressCase{7, "2147483648", 0},                          // beyond 32 bits: counts as 0
        AddressCase{9, "511", 511}, AddressCase{10, "200", 200},  // only CV32 counts from 200
        AddressCase{10, "17", 17}));                              // decimal, unlike X and Y

// The first address is subtracted: 8005-8000 = 5 and 255-200 = 55. Anything below it gives exactly
// -1, so "-300" is not -500, and text that is no number gives -1 as well, where the areas from
// zero give 0.
INSTANTIATE_TEST_SUITE_P(AreasCountingFromAbove0, AddressConversion,
                         ::testing::Values(AddressCase{3, "8000", 0}, AddressCase{3, "8005", 5},
                                           AddressCase{3, "8511", 511}, AddressCase{3, "7999", -1},
                                           AddressCase{3, "abc", -1}, AddressCase{3, "", -1},
                                           AddressCase{8, "8000", 0}, AddressCase{8, "8123", 123},
                                           AddressCase{8, "7999", -1}, AddressCase{8, "xyz", -1},
                                           AddressCase{11, "200", 0}, AddressCase{11, "255", 55},
                                           AddressCase{11, "199", -1}, AddressCase{11, "", -1},
                                           AddressCase{11, "-300", -1}));

// The area number is unsigned, so -1 arrives as 4294967295. Such numbers still convert as plain
// decimal with nothing subtracted, and "-3" stays -3.
INSTANTIATE_TEST_SUITE_P(
    OtherAreaNumbersAreDecimal, AddressConversion,
    ::testing::Values(AddressCase{12, "17", 17}, AddressCase{12, "8", 8},
                      AddressCase{4294967295u, "17", 17}, AddressCase{4294967295u, "-3", -3},
                      AddressCase{4294967284u, "8000", 8000}));  // -12: not SM, no start

}  // namespace
}  // namespace rk27::test
