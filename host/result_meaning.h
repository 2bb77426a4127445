// What the driver's result codes mean, for traces, summaries and tag qualities.
#ifndef RK27HOST_RESULT_MEANING_H
#define RK27HOST_RESULT_MEANING_H

#include <string>

namespace rk27host {

// Accepted on the driver's link or on another; 0 (retrying) and the failure families are not.
bool IsAccepted(int code);

// A code that ends its request without its data: a failure family plus the owner offset.
bool IsGivenUp(int code);

// "retrying", "accepted", "no reply", "wrong length, owner 3", "invalid reply on another link".
std::string ResultMeaning(int code);

}  // namespace rk27host

#endif
