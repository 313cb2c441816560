#include "convolve/convolution_blocks.h"

namespace {

// Laps of the source whose sum of 16-bit samples a signed 32-bit word holds exactly.
constexpr uint64_t EXACT_LAPS = 65536;

// Whether a * b + c * d stays within limit, without overflowing.
bool sumWithin(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t limit) {
  if (a != 0 && b > limit / a) return false;
  if (c != 0 && d > limit / c) return false;
  return a * b <= limit - c * d;
}

// Whether every sum of the weights times values from least to most (least at most 0, most at
// least 0) lies within one prime's range: the largest takes the positive weights at the most and
// the negative ones at the least, the smallest the other way round.
bool rangeWithin(const KernelExtent& kernel, int64_t least, int64_t most) {
  uint64_t up = static_cast<uint64_t>(std::max<int64_t>(most, 0));
  uint64_t down = static_cast<uint64_t>(-std::min<int64_t>(least, 0));
  return sumWithin(kernel.positive, up, kernel.negative, down, CONVOLUTION_LIMIT) &&
         sumWithin(kernel.negative, up, kernel.positive, down, CONVOLUTION_LIMIT);
}

}  // namespace

DigitSplit digitSplit(const KernelExtent& kernel, int64_t least, int64_t most) {
  if (rangeWithin(kernel, least, most)) return DigitSplit{1, 0, true};
  int bits = 0;
  while (bits < 31 && rangeWithin(kernel, 0, (int64_t{1} << (bits + 1)) - 1)) ++bits;
  if (bits == 0) return DigitSplit{};
  for (int count = 2;; ++count) {
    const int shift = (count - 1) * bits;
    if (shift >= 32) return DigitSplit{count - 1, bits, false};
    if (rangeWithin(kernel, least >> shift, most >> shift)) return DigitSplit{count, bits, true};
  }
}

void worstExtremes(uint32_t sampleCount, uint32_t size, int64_t* least, int64_t* most) {
  const uint64_t laps = sampleCount > size ? (uint64_t{sampleCount} - 1) / size + 1 : 1;
  if (laps > EXACT_LAPS) {
    // The fold wraps modulo 2^32: any signed 32-bit word.
    *least = INT32_MIN;
    *most = INT32_MAX;
  } else {
    *least = -32768 * static_cast<int64_t>(laps);
    *most = 32767 * static_cast<int64_t>(laps);
  }
}

BlockLayout blockLayout(ConvolutionMode mode, int log, uint32_t span, uint32_t count,
                        uint32_t size) {
  BlockLayout layout;
  layout.log = log;
  layout.length = uint64_t{1} << log;
  layout.mode = mode;
  layout.span = span;
  layout.size = size;
  layout.outputs = mode == ConvolutionMode::CIRCLE ? size : uint64_t{span} + count - 1;
  if (mode == ConvolutionMode::CIRCLE && layout.length == size) {
    layout.kind = BlockKind::WHOLE;
    layout.blockOutputs = size;
  } else if (mode == ConvolutionMode::LINE && layout.length >= layout.outputs) {
    layout.kind = BlockKind::LINE;
    layout.blockOutputs = layout.outputs;
  } else if (layout.length >= span) {
    layout.kind = BlockKind::SAVED;
    layout.blockOutputs = layout.length - span + 1;
  } else {
    layout.length = 0;
  }
  return layout;
}
