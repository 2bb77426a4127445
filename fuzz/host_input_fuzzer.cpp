// Feeds the host layer's readers of user input: tag files and variable references with written
// values. The first byte chooses the reader; the rest is the text. Besides the sanitizers'
// findings, a reader that accepts must hand back something valid.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "host/areas.h"
#include "host/tag_file.h"
#include "host/value_codec.h"
#include "host/variable_ref.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// An accepted reference lies inside its area and reads back the same in canonical form.
void CheckRef(const rk27host::VariableRef& ref) {
  Require(rk27host::IsArea(ref.areaType));
  const rk27::AreaInfo& area = rk27::kAreas[ref.areaType];
  Require(ref.index >= 0 && ref.count >= 1 && ref.Units() <= area.units - ref.index);
  rk27host::VariableRef again;
  std::string error;
  Require(rk27host::ParseVariableRef(rk27host::CanonicalText(ref), true, &again, &error));
  Require(again.areaType == ref.areaType && again.index == ref.index && again.count == ref.count &&
          again.type == ref.type);
}

void FuzzReference(const std::string& text) {
  const size_t equals = text.find('=');
  rk27host::VariableRef ref;
  std::string error;
  if (!rk27host::ParseVariableRef(text.substr(0, equals), true, &ref, &error)) {
    Require(!error.empty());
    return;
  }
  CheckRef(ref);
  if (equals == std::string::npos) return;
  double value = 0;
  if (!rk27host::ParseValue(text.substr(equals + 1), ref.areaType, ref.type, &value, &error)) {
    return;
  }
  const rk27host::ValueRange range = rk27host::RangeOf(ref.areaType, ref.type);
  Require(value >= range.low && value <= range.high);
  // What is written reads back as written, in both word orders.
  for (rk27host::WordOrder order :
       {rk27host::WordOrder::kLowFirst, rk27host::WordOrder::kHighFirst}) {
    const std::vector<double> values(static_cast<size_t>(ref.count), value);
    const QByteArray bytes = rk27host::EncodeValues(ref, values, order);
    Require(bytes.size() == ref.Units() * rk27host::UnitBytes(ref.areaType));
    const std::vector<double> back = rk27host::DecodeValues(ref, bytes, order);
    Require(ref.type == rk27host::ValueType::kF32
                ? static_cast<float>(back[0]) == static_cast<float>(value)
                : back[0] == value);
  }
}

void FuzzTags(const QByteArray& json) {
  std::vector<rk27host::Tag> tags;
  std::string error;
  if (!rk27host::ParseTags(json, "fuzz.json", &tags, &error)) {
    Require(error.rfind("fuzz.json: ", 0) == 0 && tags.empty());
    return;
  }
  std::set<std::string> names;
  for (const rk27host::Tag& tag : tags) {
    Require(!tag.name.empty() && names.insert(tag.name).second);
    Require(tag.scale != 0);
    CheckRef(tag.address);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  if (data[0] % 2 == 0) {
    FuzzTags(QByteArray(text, static_cast<int>(size - 1)));
  } else {
    FuzzReference(std::string(text, size - 1));
  }
  return 0;
}
