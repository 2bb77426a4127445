// Typed values over the units of a reference: decoding what GetRegisterData returns, encoding
// what SetRegisterData takes, parsing written values with their type's range, and showing them.
#ifndef RK27HOST_VALUE_CODEC_H
#define RK27HOST_VALUE_CODEC_H

#include <QByteArray>
#include <string>
#include <vector>

#include "host/variable_ref.h"

namespace rk27host {

// Order of the two 16-bit registers of a u32, s32 or f32 value. The PLC keeps the low word
// first, as in its 32-bit counters; some devices keep the high word first.
enum class WordOrder { kLowFirst, kHighFirst };

struct ValueRange {
  double low;
  double high;
};

// The values a type holds in an area: u16 0..65535, s16 -32768..32767, hex and bin as wide as
// the unit, f32 the finite single-precision numbers, bits 0..1.
ValueRange RangeOf(int areaType, ValueType type);

// A range's bound in full ("4294967295", "6503.5"), a float's in exponent form.
std::string BoundText(double bound);
// "-32768 to 32767", for messages.
std::string RangeText(const ValueRange& range);

// Values of `ref` from the bytes of its units as GetRegisterData returns them (a byte per bit,
// two per register, four per 32-bit counter, little-endian). Missing bytes read as 0.
std::vector<double> DecodeValues(const VariableRef& ref, const QByteArray& raw, WordOrder order);

// The bytes of the units of `ref` that SetRegisterData takes for `values` (already checked
// against RangeOf; one value per value of the reference).
QByteArray EncodeValues(const VariableRef& ref, const std::vector<double>& values, WordOrder order);

// A written value of `type`: decimal, 0x hex or 0b binary for the integer types, a decimal
// number for f32. False with the reason (not a number, out of range with the range).
bool ParseValue(const std::string& text, int areaType, ValueType type, double* value,
                std::string* why);

// engineering = raw x scale + offset
struct Scaling {
  double scale = 1;
  double offset = 0;
};

// A raw range in engineering units, low end first whatever the scale's sign.
ValueRange ScaledRange(const ValueRange& raw, const Scaling& scaling);

// The raw value of `type` that `engineering` stands for. An integer type takes it only when a
// whole raw value gives it exactly (1.5 is no u16, 0.5 no bit), up to the rounding of the scaling
// arithmetic itself (12.4 at scale 0.1 is raw 124); f32 takes any value in its range. False with
// the reason, in engineering units: the range ("'-60' is out of range for HeaterPower: -50 to
// 6503.5 %"), or the nearest values the tag can hold. The range is that of `tagName` in `unit`
// when given, else of the type.
bool ToRaw(double engineering, const Scaling& scaling, int areaType, ValueType type, double* raw,
           std::string* why, const std::string& tagName = std::string(),
           const std::string& unit = std::string());

// The value as shown: "-5", "0x00FF", "0000000000000101", "3.5".
std::string FormatValue(double value, int areaType, ValueType type);

// The single-precision float nearest `value` in the fewest digits that read back as it, in plain
// decimals where they fit: "0.1", "1000000", "1234.567", "3.40282347e+38".
std::string FloatText(double value);

}  // namespace rk27host

#endif
