#include "mix/loop_start.h"

namespace {

// Taken as unsigned, so that -2147483648 (which normalisation never leaves, but a buffer could
// hold) has its true magnitude instead of overflowing; for every other cell this is the same
// order as the signed magnitude.
uint32_t magnitude(int32_t cell) {
  uint32_t bits = static_cast<uint32_t>(cell);
  return cell < 0 ? 0u - bits : bits;
}

}  // namespace

uint32_t findLoopStart(const MixBuffer& buffer) {
  uint32_t best = 0;
  uint32_t bestMagnitude = magnitude(buffer.cells[0]);
  for (uint32_t i = 0; i < buffer.size; ++i) {
    if (buffer.cells[i] == 0) return i;
    uint32_t m = magnitude(buffer.cells[i]);
    if (m < bestMagnitude) {
      best = i;
      bestMagnitude = m;
    }
  }
  return best;
}
