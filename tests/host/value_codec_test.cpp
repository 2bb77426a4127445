// Typed values over the driver's unit bytes: both word orders, signs, floats and ranges.
#include "host/value_codec.h"

#include <gtest/gtest.h>

#include "host/areas.h"

namespace rk27host {
namespace {

// Runs the codec in both directions between raw bytes, numbers and text. Ref and Bytes turn each
// table row's literals into a parsed reference and a byte array, and the reference's area and type
// then tell the codec calls how to convert. Tables hold the cases, and each loop puts the row's
// text in its failure messages. A reference that does not parse is reported without stopping the
// test, because Ref uses a non-fatal check and still returns its result.
VariableRef Ref(const char* text) {
  VariableRef ref;
  std::string error;
  EXPECT_TRUE(ParseVariableRef(text, true, &ref, &error)) << error;
  return ref;
}

// Taking ints lets rows write 0xFF directly; as a braced char it would be a narrowing error where
// char is signed. The cast then keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray data;
  for (int b : bytes) data.append(static_cast<char>(b));
  return data;
}

// `values` has one entry per value and `raw` all their bytes: one byte for a bit, two for a 16-bit
// register, four for a 32-bit counter. So M0:3 has three bytes and CV200:2 has eight.
struct Case {
  const char* ref;
  WordOrder order;
  QByteArray raw;
  std::vector<double> values;
};

// Each row is run both ways, so `raw` must be exactly what encoding produces, not merely something
// that decodes well. Word order swaps the 16-bit halves and leaves the low byte first within each:
// 0x12345 is 45 23 01 00 low word first and 01 00 45 23 high word first.
TEST(ValueCodec, DecodesAndEncodesEachType) {
  const Case cases[] = {
      {"D0", WordOrder::kLowFirst, Bytes({0x34, 0x12}), {0x1234}},
      {"D0@s16", WordOrder::kLowFirst, Bytes({0xFB, 0xFF}), {-5}},
      {"D0:2@hex", WordOrder::kLowFirst, Bytes({0x01, 0x00, 0xFF, 0xFF}), {1, 0xFFFF}},
      // 0x00012345: low word 0x2345 first, as the PLC keeps its counters.
      {"D0@u32", WordOrder::kLowFirst, Bytes({0x45, 0x23, 0x01, 0x00}), {0x12345}},
      {"D0@u32", WordOrder::kHighFirst, Bytes({0x01, 0x00, 0x45, 0x23}), {0x12345}},
      {"D0@s32", WordOrder::kLowFirst, Bytes({0xFE, 0xFF, 0xFF, 0xFF}), {-2}},
      // 3.5f is 0x40600000.
      {"D0@f32", WordOrder::kLowFirst, Bytes({0x00, 0x00, 0x60, 0x40}), {3.5}},
      {"D0@f32", WordOrder::kHighFirst, Bytes({0x60, 0x40, 0x00, 0x00}), {3.5}},
      {"CV200:2",
       WordOrder::kLowFirst,
       Bytes({1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       {0x10001, 4294967295.0}},
      {"CV200@s32", WordOrder::kHighFirst, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), {-1}},
      {"M0:3", WordOrder::kLowFirst, Bytes({1, 0, 1}), {1, 0, 1}},
  };
  for (const Case& c : cases) {
    const VariableRef ref = Ref(c.ref);
    // Exact comparison of doubles works here because 32-bit integers and 3.5 have exact double
    // forms.
    EXPECT_EQ(DecodeValues(ref, c.raw, c.order), c.values) << c.ref;
    EXPECT_EQ(EncodeValues(ref, c.values, c.order), c.raw) << c.ref;
  }
}

// Two registers need four bytes and one is given: the first register's high byte and the whole
// second register count as zero, giving 7 and 0.
TEST(ValueCodec, MissingBytesReadAsZero) {
  EXPECT_EQ(DecodeValues(Ref("D0:2"), Bytes({7}), WordOrder::kLowFirst),
            (std::vector<double>{7, 0}));
}

TEST(ValueCodec, ParsesValuesWithinTheirTypesRange) {
  // Each row is a reference and a value text split at '|'. Several sit on the limit of their type,
  // such as -32768 for s16, so a range check that is off by one fails here.
  const std::pair<const char*, double> good[] = {{"D0@s16|-32768", -32768},
                                                 {"D0|0xFFFF", 65535},
                                                 {"D0@bin|0b101", 5},
                                                 {"D0@u32|4294967295", 4294967295.0},
                                                 {"D0@f32|-1.25e3", -1250},
                                                 {"M0|1", 1},
                                                 {"CV200@s32|-2147483648", -2147483648.0}};
  for (const auto& g : good) {
    const std::string text = g.first;
    const VariableRef ref = Ref(text.substr(0, text.find('|')).c_str());
    double value = 0;
    std::string why;
    EXPECT_TRUE(ParseValue(text.substr(text.find('|') + 1), ref.areaType, ref.type, &value, &why))
        << text << ": " << why;
    EXPECT_EQ(value, g.second) << text;
  }
  // The second text is a part of the expected reason. 32768 and 4294967296 lie one past their
  // limits, and 1e39 is above the largest float, about 3.4e38. An empty text, a bare 0x and a
  // leading space are refused, not read as zero or trimmed.
  const std::pair<const char*, const char*> bad[] = {{"D0@s16|32768", "-32768 to 32767"},
                                                     {"D0|-1", "0 to 65535"},
                                                     {"D0|1.5", "not a whole number"},
                                                     {"D0|", "not a whole number"},
                                                     {"M0|2", "0 to 1"},
                                                     {"D0@f32|nan", "not a number"},
                                                     {"D0@f32|1e39", "out of range"},
                                                     {"D0@u32|4294967296", "0 to 4294967295"},
                                                     {"D0|0x", "not a whole number"},
                                                     {"D0| 5", "not a whole number"}};
  for (const auto& b : bad) {
    const std::string text = b.first;
    const VariableRef ref = Ref(text.substr(0, text.find('|')).c_str());
    double value = 0;
    std::string why;
    EXPECT_FALSE(ParseValue(text.substr(text.find('|') + 1), ref.areaType, ref.type, &value, &why))
        << text;
    EXPECT_NE(why.find(b.second), std::string::npos) << text << " -> " << why;
  }
}

// A written engineering value is taken only when the tag holds it exactly; the scaling's own
// rounding is no reason to refuse, and a refusal names what the tag could take instead.
TEST(ValueCodec, WrittenValuesAreHeldExactlyOrRefusedWithTheNearest) {
  // The raw value is (engineering - offset) / factor, with the scaling written as {factor,
  // offset}: 12.4 with {0.1, -50} gives 62.4 / 0.1 = 624. `raw` is compared only in rows whose
  // `refusal` is null.
  struct Written {
    const char* ref;
    double engineering;
    Scaling scaling;
    double raw;           // when taken
    const char* refusal;  // else a part of the reason
  };
  // Refusals speak in engineering units, lower value first: 3 with {-2, 10} is raw 3.5, whose
  // neighbours 3 and 4 mean 4 and 2, hence "2 and 4". 65535.5 gets the range instead of
  // neighbours, since 65536 does not fit a u16.
  const Written cases[] = {
      {"D0", 12, {}, 12, nullptr},
      {"D0", 1.5, {}, 0, "nearest are 1 and 2"},
      {"M0", 0.5, {}, 0, "nearest are 0 and 1"},
      {"D0", 65534.5, {}, 0, "nearest are 65534 and 65535"},
      {"D0", 65535.5, {}, 0, "out of range for u16: 0 to 65535"},
      {"D0", -0.6, {}, 0, "0 to 65535"},
      {"D0", 12.4, {0.1, 0}, 124, nullptr},
      {"D0", 12.4, {0.1, -50}, 624, nullptr},
      {"D0", 12.45, {0.1, 0}, 0, "nearest are 12.4 and 12.5"},
      {"D0@s16", -2.5, {0.1, 0}, -25, nullptr},
      {"D0@s16", 4000, {0.1, 0}, 0, "-3276.8 to 3276.7"},
      {"D0", 3, {-2, 10}, 0, "nearest are 2 and 4"},
      {"D0@u32", 4294967295.0, {}, 4294967295.0, nullptr},
      {"D0@f32", 0.1, {}, 0.1, nullptr},
      {"D0@f32", 1.25, {0.5, 0}, 2.5, nullptr},
  };
  for (const Written& c : cases) {
    const VariableRef ref = Ref(c.ref);
    // No row expects -1, so a call that reports success without setting the value is caught.
    double raw = -1;
    std::string why;
    const bool taken = ToRaw(c.engineering, c.scaling, ref.areaType, ref.type, &raw, &why);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(taken) << c.ref << " " << c.engineering << ": " << why;
      // The match is exact: any residue from dividing by 0.1 must be gone, so 12.4 gives 124
      // itself. For f32, 0.1 comes back as the double 0.1, not rounded to a float.
      EXPECT_EQ(raw, c.raw) << c.ref << " " << c.engineering;
    } else {
      EXPECT_FALSE(taken) << c.ref << " " << c.engineering << " -> " << raw;
      EXPECT_NE(why.find(c.refusal), std::string::npos)
          << c.ref << " " << c.engineering << ": " << why;
    }
  }
}

// The area sets the number of digits along with the type: kHex gives four digits for a D register
// and eight for a 32-bit counter, with leading zeros kept.
TEST(ValueCodec, FormatsAsEngineersReadThem) {
  EXPECT_EQ(FormatValue(255, rk27::kAreaD, ValueType::kHex), "0x00FF");
  EXPECT_EQ(FormatValue(5, rk27::kAreaD, ValueType::kBin), "0000000000000101");
  EXPECT_EQ(FormatValue(-5, rk27::kAreaD, ValueType::kS16), "-5");
  EXPECT_EQ(FormatValue(3.5, rk27::kAreaD, ValueType::kF32), "3.5");
  EXPECT_EQ(FormatValue(1, rk27::kAreaCV32, ValueType::kHex), "0x00000001");
}

}  // namespace
}  // namespace rk27host
