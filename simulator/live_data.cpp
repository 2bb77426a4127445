/*
 * Works out from the elapsed time how many steps are due, then applies them to a station's image.
 */
#include "simulator/live_data.h"

#include "simulator/address_map.h"

namespace rk27sim {
namespace {

constexpr std::chrono::milliseconds kCounterPeriod(100);
constexpr std::chrono::milliseconds kBlinkPeriod(500);

}  // namespace

LiveData::Steps LiveData::Due(Clock::time_point now) {
  const auto elapsed = now - start_;
  const long counterTotal = static_cast<long>(elapsed / kCounterPeriod);
  const long blinksTotal = static_cast<long>(elapsed / kBlinkPeriod);
  // Subtracting running totals loses no part periods: calls at 250 and 520 ms give 2 and then 3
  // counter steps.
  const Steps steps{counterTotal - counterDone_, blinksTotal - blinksDone_};
  counterDone_ = counterTotal;
  blinksDone_ = blinksTotal;
  return steps;
}

void LiveData::Apply(const Steps& steps, StationImage& image) {
  const int d0 = *ModbusAddress(7, 0);
  const int m0 = *ModbusAddress(2, 0);
  // The cast wraps the count from 65535 to 0. Below, an even number of toggles cancels out.
  image.SetRegister(d0, static_cast<uint16_t>(image.Register(d0) + steps.counter));
  if (steps.blinks % 2) image.SetCoil(m0, !image.Coil(m0));
}

}  // namespace rk27sim
