/*
 * Converts between a tag's number or quality and the fields of a Sparkplug metric. The datatype
 * chosen from a tag decides which value field is written; on the way back the field that is set
 * decides, and the datatype only settles the sign. Nothing is kept between calls: each function
 * works on the metric or payload its caller passes.
 */
#include "rk27mqtt/sparkplug_payloads.h"

namespace rk27mqtt {
namespace {

constexpr int32_t kQualityGood = 192;
constexpr int32_t kQualityUncertain = 64;
constexpr int32_t kQualityBad = 0;

// Keys and values are parallel lists matched by index, so both grow together here. The metric owns
// the returned value, which is blank until the caller sets its type and content.
sparkplug::Payload::PropertyValue* NewProperty(SparkplugMetric* metric, const char* key) {
  sparkplug::Payload::PropertySet* set = metric->mutable_properties();
  set->add_keys(key);
  return set->add_values();
}

}  // namespace

sparkplug::DataType MetricType(const PortTag& tag) {
  // Tested first because scaling can leave a fraction: a raw s16 of 123 at scale 0.1 is 12.3,
  // which Int16 would cut to 12.
  if (tag.scaled) return sparkplug::Double;
  if (tag.type == "bit") return sparkplug::Boolean;
  if (tag.type == "s16") return sparkplug::Int16;
  if (tag.type == "u32") return sparkplug::UInt32;
  if (tag.type == "s32") return sparkplug::Int32;
  if (tag.type == "f32") return sparkplug::Float;
  return sparkplug::UInt16;  // u16, and the hex and binary views of one register
}

// Fills the value field only; the metric's datatype stays as the caller left it.
void SetMetricValue(SparkplugMetric* metric, sparkplug::DataType type, double value) {
  switch (type) {
    case sparkplug::Boolean:
      metric->set_boolean_value(value != 0);
      return;
    case sparkplug::Int16:
    case sparkplug::Int32:
      // Goes through int32_t because converting a negative double straight to unsigned is
      // undefined. -5 is stored as 4294967291.
      metric->set_int_value(static_cast<uint32_t>(static_cast<int32_t>(value)));
      return;
    case sparkplug::UInt16:
      metric->set_int_value(static_cast<uint32_t>(value));
      return;
    case sparkplug::UInt32:
      metric->set_long_value(static_cast<uint64_t>(value));
      return;
    case sparkplug::Float:
      metric->set_float_value(static_cast<float>(value));
      return;
    default:
      metric->set_double_value(value);
      return;
  }
}

std::optional<double> MetricNumber(const SparkplugMetric& metric) {
  if (metric.is_null()) return std::nullopt;
  // The unsigned fields don't show a sign: 4294967291 reads as -5 under Int16, but as itself under
  // an unsigned or absent datatype.
  const bool isSigned =
      metric.datatype() == sparkplug::Int8 || metric.datatype() == sparkplug::Int16 ||
      metric.datatype() == sparkplug::Int32 || metric.datatype() == sparkplug::Int64;
  switch (metric.value_case()) {
    case SparkplugMetric::kIntValue:
      return isSigned ? double(static_cast<int32_t>(metric.int_value()))
                      : double(metric.int_value());
    case SparkplugMetric::kLongValue:
      return isSigned ? double(static_cast<int64_t>(metric.long_value()))
                      : double(metric.long_value());
    case SparkplugMetric::kFloatValue:
      return double(metric.float_value());
    case SparkplugMetric::kDoubleValue:
      return metric.double_value();
    case SparkplugMetric::kBooleanValue:
      return metric.boolean_value() ? 1.0 : 0.0;
    default:
      return std::nullopt;
  }
}

int32_t QualityCode(Quality quality) {
  switch (quality) {
    case Quality::kGood:
      return kQualityGood;
    case Quality::kUncertain:
      return kQualityUncertain;
    case Quality::kNoValue:
    case Quality::kStale:
    case Quality::kGivenUp:
      break;
  }
  return kQualityBad;
}

void AddProperty(SparkplugMetric* metric, const char* key, const QString& value) {
  sparkplug::Payload::PropertyValue* property = NewProperty(metric, key);
  property->set_type(sparkplug::String);
  property->set_string_value(value.toStdString());
}

void AddProperty(SparkplugMetric* metric, const char* key, int32_t value) {
  sparkplug::Payload::PropertyValue* property = NewProperty(metric, key);
  property->set_type(sparkplug::Int32);
  property->set_int_value(static_cast<uint32_t>(value));
}

QByteArray Serialised(const SparkplugPayload& payload) {
  const std::string bytes = payload.SerializeAsString();
  // The length is passed because serialised bytes may include zeros; QByteArray makes its own
  // copy.
  return QByteArray(bytes.data(), int(bytes.size()));
}

}  // namespace rk27mqtt
