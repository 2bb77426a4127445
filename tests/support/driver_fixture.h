// Shared test helpers: a fresh driver instance with settings, and byte-array shorthands.
#ifndef ZERIN_RK27_TESTS_DRIVER_FIXTURE_H
#define ZERIN_RK27_TESTS_DRIVER_FIXTURE_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/driver_state.h"
#include "framing/framing.h"

namespace rk27::test {

inline QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// "01 03 43 9C" style, for readable failure messages.
inline std::string Hex(const QByteArray& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Appends the Modbus CRC, low byte first.
inline QByteArray WithCrc(QByteArray frame) {
  const uint16_t crc = ModbusCrc16(reinterpret_cast<const uint8_t*>(frame.constData()),
                                   static_cast<uint16_t>(frame.size()));
  frame.append(static_cast<char>(crc & 0xFF));
  frame.append(static_cast<char>(crc >> 8));
  return frame;
}

inline VarInfo MakeVar(const char* areaName, int areaType, int address, int count, int station = 1,
                       int kind = kKindRead) {
  VarInfo var;
  var.areaName = QString::fromLatin1(areaName);
  var.areaType = areaType;
  var.address = address;
  var.count = count;
  var.station = station;
  var.kind = kind;
  var.linkId = 1;
  return var;
}

// A fresh driver instance whose settings record is `info`: blockSize 32, station 1,
// retryLimit 2, linkId 1, everything else 0.
class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : owned_(std::make_unique<Zerin_RK27_Series>()), driver(*owned_) {
    info.blockSize = 32;
    info.defaultStation = 1;
    info.retryLimit = 2;
    info.linkId = 1;
    driver.settings = &info;
  }

 private:
  std::unique_ptr<Zerin_RK27_Series> owned_;

 protected:
  ComInfo info{};
  Zerin_RK27_Series& driver;
};

}  // namespace rk27::test

#endif
