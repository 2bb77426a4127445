/*
 * Splits a burst into requests by letting libmodbus consume one frame at a time from the pipe; the
 * bytes still unread there give the next frame's index.
 */
#include "simulator/modbus_receiver.h"

#include <modbus/modbus-rtu.h>

namespace rk27sim {

int ModbusReceiver::Feed(const std::vector<uint8_t>& burst, const Serves& serves,
                         const Handler& handler) {
  pipe_.Put(burst);
  int rejected = 0;
  for (size_t next = 0; next < burst.size(); next = burst.size() - pipe_.Unread()) {
    const int station = burst[next];
    if (station != MODBUS_BROADCAST_ADDRESS && !serves(station)) break;
    modbus_set_slave(pipe_.Context(), station);
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(pipe_.Context(), request);
    if (length <= 0) {
      ++rejected;  // bad CRC, or a frame cut short: what follows cannot be trusted
      break;
    }
    handler(request, length);
  }
  // An early break leaves bytes in the pipe; left there, they would precede the next burst and
  // upset its index.
  pipe_.TakeAll();
  return rejected;
}

}  // namespace rk27sim
