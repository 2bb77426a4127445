/*
 * Builds the smallest possible coil read as raw bytes: a fixed six-byte body goes into a vector,
 * the CRC is appended to it, and the whole is copied into a QByteArray.
 */
#include "host/station_probe.h"

#include <cstdint>
#include <vector>

namespace rk27host {
namespace {

constexpr uint8_t kReadCoils = 0x01;
constexpr uint16_t kProbeAddress = 0;
constexpr uint16_t kProbeQuantity = 1;
constexpr int kBitsPerByte = 8;
constexpr uint8_t kLowByte = 0xFF;

}  // namespace

QByteArray ProbeFrame(int station) {
  // Address and quantity go high byte first, so station 5 gives 05 01 00 00 00 01 before the CRC.
  std::vector<uint8_t> frame = {static_cast<uint8_t>(station),
                                kReadCoils,
                                static_cast<uint8_t>(kProbeAddress >> kBitsPerByte),
                                static_cast<uint8_t>(kProbeAddress & kLowByte),
                                static_cast<uint8_t>(kProbeQuantity >> kBitsPerByte),
                                static_cast<uint8_t>(kProbeQuantity & kLowByte)};
  rk27wire::AppendCrc(frame);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

}  // namespace rk27host
