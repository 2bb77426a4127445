// One station's registers: every coil and holding register of the address map, in a libmodbus
// mapping so that modbus_reply can serve and change it directly.
#ifndef RK27SIM_STATION_IMAGE_H
#define RK27SIM_STATION_IMAGE_H

#include <modbus/modbus.h>

#include <cstdint>

namespace rk27sim {

class StationImage {
 public:
  StationImage();  // the preset values
  ~StationImage();
  StationImage(const StationImage&) = delete;
  StationImage& operator=(const StationImage&) = delete;

  modbus_mapping_t* Mapping() { return mapping_; }

  // By Modbus address; reads outside the map give 0 and writes there are ignored.
  bool Coil(int address) const;
  uint16_t Register(int address) const;
  void SetCoil(int address, bool on);
  void SetRegister(int address, uint16_t value);

 private:
  void Preset();

  modbus_mapping_t* mapping_;
};

}  // namespace rk27sim

#endif
