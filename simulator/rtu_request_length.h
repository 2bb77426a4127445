// Where a Modbus RTU request ends, told from its function code, so that a paced simulator need
// not wait for the silence after it (which a pseudo-terminal or TCP does not keep).
#ifndef RK27SIM_RTU_REQUEST_LENGTH_H
#define RK27SIM_RTU_REQUEST_LENGTH_H

#include <cstddef>
#include <cstdint>

namespace rk27sim {

// Length of the request that begins with the `have` bytes at `bytes`, once enough of it is there
// to tell; 0 until then or for a function code whose layout is not known here.
size_t RtuRequestLength(const uint8_t* bytes, size_t have);

}  // namespace rk27sim

#endif
