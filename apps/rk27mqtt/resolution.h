// How finely a tag's engineering values can differ, so that they are published as the decimals
// the tag can hold: raw x scale + offset computed in binary gives 624 x 0.1 - 50 =
// 12.400000000000006 where the tag holds 12.4.
#ifndef RK27MQTT_RESOLUTION_H
#define RK27MQTT_RESOLUTION_H

#include "host/tag_file.h"

namespace rk27mqtt {

class Resolution {
 public:
  explicit Resolution(const rk27host::Tag& tag);
  // `engineering` rounded to the tag's resolution.
  double Engineering(double engineering) const;
  // A raw value as the PLC holds it: a float's own digits, a whole number as it is.
  double Raw(double raw) const;

 private:
  bool single_ = false;  // an f32: as many digits as a float holds
  int decimals_ = -1;    // a whole-number type: the decimals of its scale and offset; -1: any
};

}  // namespace rk27mqtt

#endif
