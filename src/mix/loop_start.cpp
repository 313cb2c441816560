#include "mix/loop_start.h"

#include <algorithm>
#include <vector>

#include "platform/parallel_sections.h"

namespace {

// Taken as unsigned, so that -2147483648 (which normalisation never leaves, but a buffer could
// hold) has its true magnitude instead of overflowing; for every other cell this is the same
// order as the signed magnitude.
uint32_t magnitude(int32_t cell) {
  uint32_t bits = static_cast<uint32_t>(cell);
  return cell < 0 ? 0u - bits : bits;
}

// Cells a task takes, and what a cell costs (units of machine.h): a comparison or two of cells
// that come from memory.
constexpr uint32_t PIECE_CELLS = uint32_t{1} << 16;
constexpr uint64_t UNITS_PER_CELL = 8;

struct Smallest {
  uint32_t index;
  uint32_t magnitude;
};

// The first cell of smallest magnitude from first on below end; a zero ends the search at once,
// as none can be smaller.
Smallest smallestOf(const int32_t* cells, uint32_t first, uint32_t end) {
  Smallest best{first, magnitude(cells[first])};
  for (uint32_t i = first; i < end && best.magnitude > 0; ++i) {
    const uint32_t m = magnitude(cells[i]);
    if (m < best.magnitude) best = Smallest{i, m};
  }
  return best;
}

}  // namespace

uint32_t findLoopStart(const MixBuffer& buffer, const platform::Machine& machine) {
  // A zero is the smallest magnitude there is, so the first zero is the first cell of smallest
  // magnitude: each piece's first smallest, the earliest of the smallest of all of them. The
  // pieces go in sections, in order, and a section that found a zero ends the search.
  const uint32_t pieces = (buffer.size - 1) / PIECE_CELLS + 1;
  const platform::Sections sections(pieces, PIECE_CELLS * UNITS_PER_CELL, machine);
  std::vector<Smallest> smallest(pieces, Smallest{0, UINT32_MAX});
  Smallest best{0, UINT32_MAX};
  for (uint32_t first = 0; first < pieces && best.magnitude > 0; first += sections.perSection) {
    const uint32_t end = std::min(pieces, first + sections.perSection);
    const platform::Sections section(end - first, sections.itemWork, machine);
    section.run(
        machine,
        [&](uint32_t item, uint32_t) {
          const uint32_t piece = first + item;
          const uint32_t from = piece * PIECE_CELLS;
          smallest[piece] =
              smallestOf(buffer.cells, from, std::min(buffer.size, from + PIECE_CELLS));
        },
        [] {});
    for (uint32_t piece = first; piece < end; ++piece) {
      if (smallest[piece].magnitude < best.magnitude) best = smallest[piece];
    }
  }
  return best.index;
}
