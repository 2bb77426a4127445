// The short read that asks a station whether it is there, for a scan of an unknown bus.
#ifndef RK27HOST_STATION_PROBE_H
#define RK27HOST_STATION_PROBE_H

#include <QByteArray>

#include "wire/modbus_crc.h"

namespace rk27host {

// Station, function, byte count, one byte of bits and the CRC.
inline constexpr int kProbeReplyLength = 4 + static_cast<int>(rk27wire::kCrcSize);

// A Modbus RTU read of coil 0, the PLC's first input: every station has it, and one that answers
// with an exception is there all the same.
QByteArray ProbeFrame(int station);

}  // namespace rk27host

#endif
