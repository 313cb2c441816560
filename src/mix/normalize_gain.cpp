#include "mix/normalize_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mix/extended_real.h"
#include "platform/parallel_sections.h"

namespace {

constexpr uint32_t FULL_SCALE = 2147483647;
constexpr double MARGIN = 0.01;
constexpr int64_t LARGEST_CELL = 2147483647;

// Cells a task takes: 256 KiB of them, a few large pages.
constexpr uint32_t PIECE_CELLS = uint32_t{1} << 16;

// Units of work (machine.h) a cell costs each pass: measured on x86-64, about a nanosecond to find
// the extremes (the cells come from memory) and 1.4 to scale them (a 64-bit product a cell).
constexpr uint64_t EXTREMES_UNITS = 8;
constexpr uint64_t SCALE_UNITS = 12;

struct Extremes {
  int32_t maximum;
  int32_t minimum;
};

// Full scale over a positive magnitude (at most 2^31), in extended precision, then rounded to
// single precision.
float candidateGain(uint32_t magnitude) {
  return toSingle(extendedQuotient(FULL_SCALE, magnitude));
}

// Every cell times the gain, truncated toward zero and held within -LARGEST_CELL..LARGEST_CELL.
// The gain is an integer factor of at most 24 bits over 2^shift, so a cell's magnitude times the
// factor is exact in 64 bits (at most 55), as in the extended format, and the shift truncates it.
// Magnitudes from `limit` on would land past full scale and are held there; below it the result
// fits 31 bits. One plain loop over the cells, without a branch, which the compiler vectorises.
void scaleCells(int32_t* cells, uint32_t count, float gain) {
  int exponent = 0;
  float fraction = std::frexp(gain, &exponent);  // gain = fraction * 2^exponent, in [0.5, 1)
  uint64_t factor = static_cast<uint64_t>(std::ldexp(fraction, 24));
  int shift = 24 - exponent;
  if (shift < 0) {  // a gain of 2^24 or more: the factor takes the power of two
    factor <<= -shift;
    shift = 0;
  }
  // The least magnitude m with m * factor >= 2^31 * 2^shift (above 2^31 is out of reach).
  uint64_t reach = ((uint64_t{1} << (31 + shift)) + factor - 1) / factor;
  const uint32_t limit = reach > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(reach);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t cell = cells[i];
    uint32_t magnitude = cell < 0 ? 0u - static_cast<uint32_t>(cell) : static_cast<uint32_t>(cell);
    uint32_t scaled = static_cast<uint32_t>((uint64_t{magnitude} * factor) >> shift);
    scaled = magnitude >= limit ? static_cast<uint32_t>(LARGEST_CELL) : scaled;
    cells[i] = static_cast<int32_t>(cell < 0 ? 0u - scaled : scaled);
  }
}

}  // namespace

void normalizeGain(MixBuffer& buffer, const platform::Machine& machine) {
  const uint32_t pieces = (buffer.size - 1) / PIECE_CELLS + 1;
  const platform::Sections sections(pieces, PIECE_CELLS * EXTREMES_UNITS, machine);
  std::vector<Extremes> extremes(pieces);
  sections.run(
      machine,
      [&](uint32_t piece, uint32_t) {
        const uint32_t first = piece * PIECE_CELLS;
        const uint32_t end = std::min(buffer.size, first + PIECE_CELLS);
        int32_t maximum = buffer.cells[first];
        int32_t minimum = buffer.cells[first];
        for (uint32_t i = first; i < end; ++i) {
          maximum = std::max(maximum, buffer.cells[i]);
          minimum = std::min(minimum, buffer.cells[i]);
        }
        extremes[piece] = Extremes{maximum, minimum};
      },
      [] {});
  int32_t maximum = extremes[0].maximum;
  int32_t minimum = extremes[0].minimum;
  for (const Extremes& e : extremes) {
    maximum = std::max(maximum, e.maximum);
    minimum = std::min(minimum, e.minimum);
  }

  // Only an extreme on its own side of zero gives a gain; the negation is made in 64 bits so that
  // -2147483648 keeps its magnitude.
  bool haveGain = false;
  float gain = 0.0f;
  if (maximum > 0) {
    gain = candidateGain(static_cast<uint32_t>(maximum));
    haveGain = true;
  }
  if (minimum < 0) {
    float fromMinimum = candidateGain(static_cast<uint32_t>(-static_cast<int64_t>(minimum)));
    if (!haveGain || gain >= fromMinimum) gain = fromMinimum;
    haveGain = true;
  }
  if (!haveGain) return;  // every cell is 0: there is nothing to scale

  // The gain is at least 1 (full scale over at most 2^31, rounded), so it stays above the margin.
  gain = toSingle(extendedDifference(gain, MARGIN));
  const platform::Sections scaling(pieces, PIECE_CELLS * SCALE_UNITS, machine);
  scaling.run(
      machine,
      [&](uint32_t piece, uint32_t) {
        // Zero times the gain is zero.
        if (extremes[piece].maximum == 0 && extremes[piece].minimum == 0) return;
        const uint32_t first = piece * PIECE_CELLS;
        const uint32_t end = std::min(buffer.size, first + PIECE_CELLS);
        scaleCells(buffer.cells + first, end - first, gain);
      },
      [] {});
}
