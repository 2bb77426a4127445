// What a master set to a faster baud rate than the line's reads of the characters sent on it:
// garbled bytes, more of them than were sent, as on a line where the two ends disagree on their
// settings.
#ifndef RK27SIM_MISREAD_LINE_H
#define RK27SIM_MISREAD_LINE_H

#include <cstdint>
#include <vector>

#include "wire/wire_time.h"

namespace rk27sim {

// The bits of `sent` with the line's framing, sampled in the middle of each bit of a receiver
// with the same framing at `rateFactor` times the baud rate. The receiver takes a low level as a
// start bit and a whole character after it, whatever its stop bit holds, as a UART that does not
// check parity passes it on.
std::vector<uint8_t> MisreadAtFasterRate(const std::vector<uint8_t>& sent,
                                         const rk27wire::LineFraming& line, int rateFactor);

}  // namespace rk27sim

#endif
