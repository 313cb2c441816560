#include "mix/normalize_gain.h"

#include <cstdint>
#include <limits>

// The gain's arithmetic is pinned to an extended format with a 64-bit mantissa: the quotients are
// formed there before they are rounded to single precision, and the product of a 32-bit cell and
// a single-precision gain (at most 31 + 24 significant bits) is exact in it.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the extended format with a 64-bit mantissa");

namespace {

constexpr double FULL_SCALE = 2147483647.0;
constexpr double MARGIN = 0.01;
constexpr int64_t LARGEST_CELL = 2147483647;

// Full scale over a positive magnitude, rounded to single precision.
float candidateGain(int64_t magnitude) {
  return static_cast<float>(static_cast<long double>(FULL_SCALE) /
                            static_cast<long double>(magnitude));
}

int32_t scaled(int32_t cell, float gain) {
  // The product is exact; the conversion truncates toward zero. It fits in 64 bits, since the
  // gain is below 2^32 and the cell's magnitude at most 2^31.
  long double product = static_cast<long double>(cell) * static_cast<long double>(gain);
  int64_t value = static_cast<int64_t>(product);
  if (value > LARGEST_CELL) return static_cast<int32_t>(LARGEST_CELL);
  if (value < -LARGEST_CELL) return static_cast<int32_t>(-LARGEST_CELL);
  return static_cast<int32_t>(value);
}

}  // namespace

void normalizeGain(MixBuffer& buffer) {
  int32_t maximum = buffer.cells[0];
  int32_t minimum = buffer.cells[0];
  for (uint32_t i = 0; i < buffer.size; ++i) {
    if (buffer.cells[i] > maximum) maximum = buffer.cells[i];
    if (buffer.cells[i] < minimum) minimum = buffer.cells[i];
  }

  // Only an extreme on its own side of zero gives a gain; the negation is made in 64 bits so that
  // -2147483648 keeps its magnitude.
  bool haveGain = false;
  float gain = 0.0f;
  if (maximum > 0) {
    gain = candidateGain(maximum);
    haveGain = true;
  }
  if (minimum < 0) {
    float fromMinimum = candidateGain(-static_cast<int64_t>(minimum));
    if (!haveGain || gain >= fromMinimum) gain = fromMinimum;
    haveGain = true;
  }
  if (!haveGain) return;  // every cell is 0: there is nothing to scale

  gain = static_cast<float>(static_cast<long double>(gain) - static_cast<long double>(MARGIN));
  for (uint32_t i = 0; i < buffer.size; ++i) buffer.cells[i] = scaled(buffer.cells[i], gain);
}
