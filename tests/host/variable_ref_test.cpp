// Variable references as engineers write them: areas, numbering, counts, types and stations.
#include "host/variable_ref.h"

#include <gtest/gtest.h>

#include "host/areas.h"

namespace rk27host {
namespace {

// Parses reference texts and compares the resulting fields, the refusal reasons and the names
// written back. A station of -1 means that the text named none. `index` counts from the start of
// its area, not from the number in the text, while `units` is how many of the area's own elements
// the values cover, so it can exceed `count`.
struct Good {
  const char* text;
  int station;
  int areaType;
  int index;
  int count;
  ValueType type;
  int units;
};

TEST(VariableRef, ParsesEachFormInThePlcsNumbering) {
  // X and Y addresses are octal, so X17 is index 15 and Y377 is 255. SM8001 is index 1, and CV200
  // starts the separate 32-bit area at index 0. There a u32 fills one unit, while CV198@u32 needs
  // two and D200:3@f32 needs six.
  const Good cases[] = {
      {"D100", -1, rk27::kAreaD, 100, 1, ValueType::kU16, 1},
      {"d100:4@HEX", -1, rk27::kAreaD, 100, 4, ValueType::kHex, 4},
      {"D200:3@f32", -1, rk27::kAreaD, 200, 3, ValueType::kF32, 6},
      {"D7998@s32", -1, rk27::kAreaD, 7998, 1, ValueType::kS32, 2},
      {"X17", -1, rk27::kAreaX, 15, 1, ValueType::kBit, 1},
      {"Y377", -1, rk27::kAreaY, 255, 1, ValueType::kBit, 1},
      {"SM8001", -1, rk27::kAreaSM, 1, 1, ValueType::kBit, 1},
      {"SD8002:4@s16", -1, rk27::kAreaSD, 2, 4, ValueType::kS16, 4},
      {"CV198@u32", -1, rk27::kAreaCV, 198, 1, ValueType::kU32, 2},
      {"CV200:2", -1, rk27::kAreaCV32, 0, 2, ValueType::kU32, 2},
      {"CV255@s32", -1, rk27::kAreaCV32, 55, 1, ValueType::kS32, 1},
      {"2/M0:16", 2, rk27::kAreaM, 0, 16, ValueType::kBit, 16},
  };
  for (const Good& c : cases) {
    VariableRef ref;
    std::string error;
    ASSERT_TRUE(ParseVariableRef(c.text, false, &ref, &error)) << c.text << ": " << error;
    EXPECT_EQ(ref.station, c.station) << c.text;
    EXPECT_EQ(ref.areaType, c.areaType) << c.text;
    EXPECT_EQ(ref.index, c.index) << c.text;
    EXPECT_EQ(ref.count, c.count) << c.text;
    EXPECT_EQ(ref.type, c.type) << c.text;
    EXPECT_EQ(ref.Units(), c.units) << c.text;
  }
}

TEST(VariableRef, RefusesBadTextWithTheReason) {
  // The end of the range depends on the type's width: D7990:6@u32 needs twelve registers, up to
  // D8001, past D7999. CV199@u32 would reach into CV200, which belongs to another area.
  // D9999999999 is too large for an int and is refused, not wrapped.
  const std::pair<const char*, const char*> cases[] = {
      {"", "unknown area"},
      {"Q5", "unknown area"},
      {"D", "needs an address"},
      {"X8", "octal"},
      {"D8000", "D runs from D0 to D7999"},
      {"SM7999", "SM runs from SM8000"},
      {"CV256", "CV runs from CV0 to CV255"},
      {"D7999@f32", "need 2 registers"},
      {"D7990:6@u32", "run past the end"},
      {"CV199@u32", "run past the end"},
      {"D0:0", "at least 1"},
      {"D0@f64", "unknown type 'f64'"},
      {"M0@s16", "bit areas hold 0/1"},
      {"CV200@f32", "32-bit counters take"},
      {"D0x", "unexpected 'x'"},
      {"0/D0", "stations run from 1 to 247"},
      {"248/D0", "stations run from 1 to 247"},
      {"a/D0", "station before '/'"},
      {"D9999999999", "needs an address"},
  };
  for (const auto& c : cases) {
    VariableRef ref;
    std::string error;
    EXPECT_FALSE(ParseVariableRef(c.first, false, &ref, &error)) << c.first;
    EXPECT_NE(error.find(c.second), std::string::npos) << c.first << " -> " << error;
    // A position of 0 means that the message opens with the quoted input, even for the empty text,
    // where it opens with two quotes.
    EXPECT_EQ(error.find(std::string("'") + c.first + "'"), 0u) << error;
  }
}

// The third argument admits station 0, which the refusal table rejects with the same text when it
// is false.
TEST(VariableRef, BroadcastOnlyWhenAllowed) {
  VariableRef ref;
  std::string error;
  EXPECT_TRUE(ParseVariableRef("0/D0", true, &ref, &error));
  EXPECT_EQ(ref.station, 0);
}

TEST(VariableRef, NamesValuesAndCanonicalText) {
  VariableRef ref;
  std::string error;
  ASSERT_TRUE(ParseVariableRef("D200:3@f32", false, &ref, &error));
  // The number counts values, not registers: value 1 of an f32 list starts two registers on, at
  // D202.
  EXPECT_EQ(ValueName(ref, 1), "D202");
  EXPECT_EQ(CanonicalText(ref), "D200:3@f32");
  ASSERT_TRUE(ParseVariableRef("x10:8", false, &ref, &error));
  // Names go back to octal: X10 is index 8, and seven further is 15, written X17. The canonical
  // text is upper case and leaves out the default type.
  EXPECT_EQ(ValueName(ref, 7), "X17");
  EXPECT_EQ(CanonicalText(ref), "X10:8");
}

}  // namespace
}  // namespace rk27host
