// What a tag is in a Sparkplug B payload: the datatype its type implies, its value in the field
// that datatype uses, its quality as a property; and the values a command carries.
#ifndef RK27MQTT_SPARKPLUG_PAYLOADS_H
#define RK27MQTT_SPARKPLUG_PAYLOADS_H

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "rk27mqtt/line_port.h"
#include "sparkplug_b.pb.h"

namespace rk27mqtt {

using SparkplugPayload = sparkplug::Payload;
using SparkplugMetric = sparkplug::Payload::Metric;

// Double where a scale or offset applies; else the type's own: Boolean, UInt16, Int16, UInt32,
// Int32, Float.
sparkplug::DataType MetricType(const PortTag& tag);

// The value in the field its datatype uses: the small integers in int_value (a negative one as
// its 32-bit two's complement), UInt32 and the 64-bit ones in long_value, as host applications
// read them.
void SetMetricValue(SparkplugMetric* metric, sparkplug::DataType type, double value);

// The number a command's metric carries, whatever field it came in; none for a null metric or
// one without a number.
std::optional<double> MetricNumber(const SparkplugMetric& metric);

// The quality property: 192 good, 64 uncertain, 0 bad (stale, given up, never read).
int32_t QualityCode(Quality quality);

void AddProperty(SparkplugMetric* metric, const char* key, const QString& value);
void AddProperty(SparkplugMetric* metric, const char* key, int32_t value);

QByteArray Serialised(const SparkplugPayload& payload);

}  // namespace rk27mqtt

#endif
