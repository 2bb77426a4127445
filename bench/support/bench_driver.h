// A fresh driver instance with settings, and the well-formed replies its frames expect.
#ifndef ZERIN_RK27_BENCH_BENCH_DRIVER_H
#define ZERIN_RK27_BENCH_BENCH_DRIVER_H

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/driver_state.h"
#include "core/register_areas.h"
#include "framing/framing.h"

namespace rk27::bench {

// blockSize 32, station 1, link 1; `perVarStation` chooses the mirror (0) or the DataItem form.
struct BenchDriver {
  explicit BenchDriver(int perVarStation = 0) : owned(std::make_unique<Zerin_RK27_Series>()) {
    info.blockSize = 32;
    info.defaultStation = 1;
    info.retryLimit = 2;
    info.perVarStation = perVarStation;
    info.linkId = 1;
    owned->settings = &info;
  }
  Zerin_RK27_Series& operator*() { return *owned; }

  ComInfo info{};
  std::unique_ptr<Zerin_RK27_Series> owned;
};

// A read of `count` units (bytes of eight bits in the bit areas) of the area at `address`, on
// station 1 of link 1, as the read-list rebuild plans it.
inline VarInfo ReadRequest(int areaType, int address, int count) {
  VarInfo var;
  var.itemId = -1;
  var.linkId = 1;
  var.areaName = QString::fromLatin1(kAreas[areaType].name);
  var.addrText = QString::number(address);
  var.areaType = areaType;
  var.address = address;
  var.station = 1;
  var.count = count;
  return var;
}

// The reply that `frame` expects: station, function code, byte count, dataLen value bytes
// (0x00, 0x01, 0x02, ...), CRC low byte first.
inline QByteArray ReplyTo(const FrameInfo& frame) {
  QByteArray reply(frame.replyLength, '\0');
  reply[0] = static_cast<char>(frame.var.station);
  reply[1] = frame.bytes.at(1);
  reply[2] = static_cast<char>(frame.dataLen);
  for (int i = 0; i < frame.dataLen; ++i) reply[frame.dataOffset + i] = static_cast<char>(i);
  const uint16_t crc = ModbusCrc16(reinterpret_cast<const uint8_t*>(reply.constData()),
                                   static_cast<uint16_t>(reply.size() - 2));
  reply[reply.size() - 2] = static_cast<char>(crc & 0xFF);
  reply[reply.size() - 1] = static_cast<char>(crc >> 8);
  return reply;
}

}  // namespace rk27::bench

#endif
