#include "formats/sample_period.h"

#include <cmath>

namespace {

constexpr double MAX_PERIOD = 255.0;

// floor(clock / divisor + 0.5) in double precision; divisor is not 0.
double roundedQuotient(uint32_t divisor) {
  return std::floor(static_cast<double>(PERIOD_CLOCK_HZ) / static_cast<double>(divisor) + 0.5);
}

}  // namespace

uint8_t periodFromRate(uint32_t rateHz) {
  if (rateHz == 0) return static_cast<uint8_t>(MAX_PERIOD);
  double period = roundedQuotient(rateHz);
  if (period < 1.0) return 1;
  if (period > MAX_PERIOD) return static_cast<uint8_t>(MAX_PERIOD);
  return static_cast<uint8_t>(period);
}

uint32_t rateFromPeriod(uint8_t period) {
  return static_cast<uint32_t>(roundedQuotient(period == 0 ? DEFAULT_PERIOD : period));
}
