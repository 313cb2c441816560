#include "mix/random_start_table.h"

#include "mix/extended_real.h"
#include "mix/parallel_sections.h"

namespace {

constexpr uint32_t WORDS = 65536;
constexpr uint32_t PIECE = 4096;

}  // namespace

RandomStartTable::RandomStartTable(uint32_t size, const KernelSettings& kernels)
    : starts_(size == 0 ? 0 : WORDS) {
  if (!obtained()) return;
  uint32_t* starts = starts_.data();
  // A start costs about a hundred units of the sections' work.
  Sections pieces(WORDS / PIECE, uint64_t{PIECE} * 100, kernels);
  pieces.run(
      kernels,
      [&](uint32_t piece, uint32_t) {
        for (uint32_t word = piece * PIECE; word < (piece + 1) * PIECE; ++word) {
          uint64_t start =
              wholePart(extendedProduct(wordFraction(static_cast<uint16_t>(word)), size));
          starts[word] = start < size ? static_cast<uint32_t>(start) : 0u;
        }
      },
      [] {});
}
