// Values as engineers read and type them: hex and bin in their own radix, a tag's value with the
// decimals its scale resolves, ranges in full and in the tag's units, and outside text that
// cannot steer a terminal.
#include <gtest/gtest.h>

#include <cmath>

#include "host/printable.h"
#include "host/resolution.h"
#include "host/value_codec.h"
#include "ref_text.h"

namespace rk27host {
namespace {

// Each row goes through Ref and ParseValue, and a null why marks a row that must be taken. The
// reference's format decides how the digits read: "10" is 16 for D0@hex but 10 for plain D0, and
// "0b1" is 0xB1 in hex but a prefixed 1 in binary.
TEST(ShownValues, HexAndBinAreTypedInTheirRadix) {
  const struct {
    const char* ref;
    const char* typed;
    double value;     // when taken
    const char* why;  // when refused
  } cases[] = {
      {"D0@hex", "10", 0x10, nullptr},
      {"D0@hex", "0x10", 0x10, nullptr},
      {"D0@hex", "beef", 0xBEEF, nullptr},
      {"D0@hex", "0b1", 0xB1, nullptr},  // hex digits, not a binary prefix
      {"CV200@hex", "FFFFFFFF", 4294967295.0, nullptr},
      {"D0@bin", "101", 5, nullptr},
      {"D0@bin", "0b101", 5, nullptr},
      {"D0", "10", 10, nullptr},
      {"D0", "0x10", 0x10, nullptr},
      {"D0@hex", "1G", 0, "'1G' is not a hex number"},
      {"D0@hex", "10000", 0, "'10000' is out of range for hex: 0 to 65535"},
      {"D0@bin", "102", 0, "'102' is not a binary number"},
      {"D0@bin", "0x1", 0, "'0x1' is not a binary number"},
  };
  for (const auto& c : cases) {
    const VariableRef ref = Ref(c.ref);
    // No row expects -1, so a ParseValue that returned true without storing a result would fail
    // the comparison below.
    double value = -1;
    std::string why;
    const bool taken = ParseValue(c.typed, ref.areaType, ref.type, &value, &why);
    EXPECT_EQ(taken, c.why == nullptr) << c.ref << "=" << c.typed << ": " << why;
    if (c.why == nullptr) {
      EXPECT_EQ(value, c.value) << c.ref << "=" << c.typed;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.ref << "=" << c.typed << ": " << why;
    }
  }
}

// The decimals come from the scale, not from the value: raw 100 at 0.01 shows as "1.00" with its
// zeros kept, and raw 500 at 0.1 with offset -50 lands on zero and shows as "0.0".
TEST(ShownValues, ATagsValueHasTheDecimalsItsScaleResolves) {
  const struct {
    ValueType type;
    double scale;
    double offset;
    double raw;
    const char* shown;
  } cases[] = {
      {ValueType::kU32, 0.001, 0, 1234567, "1234.567"},
      {ValueType::kU32, 1, 0, 4294967295.0, "4294967295"},
      {ValueType::kU32, 0.01, 0, 4294967295.0, "42949672.95"},
      {ValueType::kS16, 0.1, -50, 624, "12.4"},
      {ValueType::kU16, 0.01, 0, 100, "1.00"},
      {ValueType::kU16, 0.1, -50, 500, "0.0"},
      {ValueType::kS16, 0.1, 0, -25, "-2.5"},
      {ValueType::kU16, 1.0 / 3, 0, 2, "0.666666666666667"},
      {ValueType::kF32, 1, 0, double(0.1f), "0.1"},
      {ValueType::kF32, 1, 0, 1e6, "1000000"},
      {ValueType::kF32, 1, 0, double(1234.567f), "1234.567"},
      {ValueType::kF32, 1, 0, 3.4e38, "3.4e+38"},
      {ValueType::kF32, 1, 0, std::nan(""), "nan"},
  };
  for (const auto& c : cases) {
    Tag tag;
    tag.address.type = c.type;
    tag.scale = c.scale;
    tag.offset = c.offset;
    // Engineering applies scale and offset first, then Text rounds the result for show. Raw 624
    // gives 624 x 0.1 - 50 = 12.4, without the binary noise of the multiplication. A widened 0.1f
    // is really 0.100000001490116, yet must read "0.1".
    EXPECT_EQ(Resolution(tag).Text(tag.Engineering(c.raw)), c.shown)
        << c.raw << " x " << c.scale << " + " << c.offset;
  }
}

TEST(ShownValues, RangesShowInFullAndInTheTagsUnits) {
  const std::pair<ValueRange, const char*> ranges[] = {
      {{0, 4294967295.0}, "0 to 4294967295"},
      {{0.5, 4294967295.5}, "0.5 to 4294967295.5"},
      {{-50, 6503.5}, "-50 to 6503.5"},
      {RangeOf(0, ValueType::kBit), "0 to 1"},
  };
  // These bounds need up to eleven digits; a stream's default six would turn 4294967295 into
  // 4.29497e+09.
  for (const auto& r : ranges) EXPECT_EQ(RangeText(r.first), r.second);

  const VariableRef word = Ref("D120");
  double raw = 0;
  std::string why;
  // A u16 holds raw 0 to 65535, so scale 0.1 and offset -50 give -50 to 6503.5. The range is told
  // in the tag's units, because -60 would need raw -100.
  EXPECT_FALSE(ToRaw(-60, {0.1, -50}, word.areaType, word.type, &raw, &why, "HeaterPower", "%"));
  EXPECT_EQ(why, "'-60' is out of range for HeaterPower: -50 to 6503.5 %");
  // 12.45 would need raw 624.5. It is refused, not rounded, and the message offers what raw 624
  // and 625 give.
  EXPECT_FALSE(ToRaw(12.45, {0.1, -50}, word.areaType, word.type, &raw, &why, "HeaterPower", "%"));
  EXPECT_EQ(why, "'12.45' cannot be held exactly by u16; the nearest are 12.4 and 12.5 %");
  const VariableRef wide = Ref("D0@u32");
  // With no name passed, the message falls back to the type's. Here -1 would need raw -1.5, both
  // negative and fractional, and the range is what gets reported.
  EXPECT_FALSE(ToRaw(-1, {1, 0.5}, wide.areaType, wide.type, &raw, &why));
  EXPECT_EQ(why, "'-1' is out of range for u32: 0.5 to 4294967295.5");
}

TEST(ShownValues, ControlCharactersAreEscaped) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tank1Level", "Tank1Level"},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {"line\nbreak\ttab\r", "line\\nbreak\\ttab\\r"},
      {"\x7f", "\\x7F"},
      {"Temp\xc2\xb0", "Temp\xc2\xb0"},  // UTF-8 as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printable(c.first), c.second);
    // HasControl must agree with Printable: true exactly when escaping changes the text. Wrapping
    // one side in std::string makes this a comparison of contents, not of pointers.
    EXPECT_EQ(HasControl(c.first), std::string(c.first) != c.second);
  }
}

}  // namespace
}  // namespace rk27host
