// How finely a tag's engineering values can differ, so that they are shown and published as the
// decimals the tag can hold: raw x scale + offset computed in binary gives 624 x 0.1 - 50 =
// 12.400000000000006 where the tag holds 12.4, and 1234567 x 0.001 needs three decimals where a
// general format shows 1234.57.
#ifndef RK27HOST_RESOLUTION_H
#define RK27HOST_RESOLUTION_H

#include <string>

#include "host/tag_file.h"

namespace rk27host {

class Resolution {
 public:
  explicit Resolution(const Tag& tag);
  // `engineering` rounded to the tag's resolution.
  double Engineering(double engineering) const;
  // A raw value as the PLC holds it: a float's own digits, a whole number as it is.
  double Raw(double raw) const;
  // `engineering` as text with the decimals the tag resolves: "1234.567" at scale 0.001,
  // "4294967295" for a u32 at scale 1, a float's own digits.
  std::string Text(double engineering) const;

 private:
  bool single_ = false;  // an f32: as many digits as a float holds
  int decimals_ = -1;    // a whole-number type: the decimals of its scale and offset; -1: any
};

}  // namespace rk27host

#endif
