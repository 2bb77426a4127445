// The exchanges of an rk27poll run, read back from its frame trace (-v): each frame sent, what
// came back, and the result code the driver gave it.
#ifndef RK27_TESTS_SOAK_EXCHANGE_TRACE_H
#define RK27_TESTS_SOAK_EXCHANGE_TRACE_H

#include <cstdint>
#include <string>
#include <vector>

namespace rk27::soak {

using Bytes = std::vector<uint8_t>;

struct TracedExchange {
  Bytes sent;
  Bytes received;
  int expected = 0;      // the reply length the frame expects
  int code = -1;         // -1: the trace ended before the result
  size_t discarded = 0;  // bytes thrown away before this frame went out: late or repeated replies
  long sentAtMs = 0;     // wall-clock time of day
};

std::vector<TracedExchange> ParseTrace(const std::string& trace);

// What the line delivered, judged as the driver's reply rules judge it.
// kOtherRequest: length and CRC fit, but the station, the function code or a read's byte count is
// not the request's.
enum class Delivery { kAccepted, kNothing, kWrongLength, kBadCrc, kOtherRequest };

Delivery Judge(const TracedExchange& exchange);

// The code a request gets when it is given up on this delivery (requester 0); 1 when accepted.
int FinalCode(Delivery delivery);

// True for an accepted reply that answers another request than the one sent (a late reply taken
// for the next one): station and function code differ, or the byte count or echo does not fit.
bool AnswersAnotherRequest(const TracedExchange& exchange);

}  // namespace rk27::soak

#endif
