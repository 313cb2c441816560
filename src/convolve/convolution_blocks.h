// The digits and the blocks of a convolution (circular_convolution.h), for the choice of its shape
// and for the convolution itself: how the values are split so that each digit's sums stay within
// the prime's range, and how the places of y are cut into blocks of one transform each.
#ifndef LOOPMIX_CONVOLVE_CONVOLUTION_BLOCKS_H_
#define LOOPMIX_CONVOLVE_CONVOLUTION_BLOCKS_H_

#include <algorithm>
#include <cstdint>

#include "convolve/convolution_shape.h"
#include "convolve/number_theoretic_transform.h"

inline constexpr uint32_t CONVOLUTION_PRIME = FIRST_TRANSFORM_FIELD.prime();
// A residue r stands for the integer in -(p-1)/2..(p-1)/2 that it is congruent to.
inline constexpr uint64_t CONVOLUTION_LIMIT = (CONVOLUTION_PRIME - 1u) / 2u;

// A weight taken modulo 2^32, as a signed word: the cells' sums are the same with either.
inline int64_t wrappedWeight(int64_t weight) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(weight)));
}

// How the values are split: count digits of bits bits each, digit j being bits j * bits up of the
// value's 32-bit word; the last one keeps the value's sign and all bits above it when signedTop,
// else every digit lies in 0..2^bits - 1 and together they give the value modulo 2^32 (a digit
// from bit 32 up would add nothing to a cell).
struct DigitSplit {
  int count = 0;  // 0: the values cannot be split finely enough
  int bits = 0;
  bool signedTop = true;
};

// The fewest digits whose convolutions each stay in one prime's range, for values from least to
// most (least at most 0, most at least 0).
DigitSplit digitSplit(const KernelExtent& kernel, int64_t least, int64_t most);

// The values' extremes that a source of sampleCount samples could give on size cells.
void worstExtremes(uint32_t sampleCount, uint32_t size, int64_t* least, int64_t* most);

enum class BlockKind {
  WHOLE,  // the whole circle in one transform of its own length
  LINE,   // the whole line in one transform
  SAVED,  // windows of the transform's length, each giving its last places (overlap-save)
};

// The blocks of a group of the kernel: its places of y in blocks of blockOutputs, cut where they
// pass size so that a block's places go to cells of their own.
struct BlockLayout {
  int log = 0;
  uint64_t length = 0;  // 0: no such layout
  ConvolutionMode mode = ConvolutionMode::CIRCLE;
  BlockKind kind = BlockKind::SAVED;
  uint32_t span = 0;          // of the group's kernel
  uint64_t outputs = 0;       // places of y
  uint64_t blockOutputs = 0;  // of a block
  uint64_t size = 0;

  uint64_t lapOutputs(int lap) const {
    uint64_t first = std::min(outputs, size);
    return lap == 0 ? first : outputs - first;
  }
  uint64_t lapBlocks(int lap) const {
    uint64_t places = lapOutputs(lap);
    return places == 0 ? 0 : (places - 1) / blockOutputs + 1;
  }
  uint64_t blocks() const { return kind == BlockKind::SAVED ? lapBlocks(0) + lapBlocks(1) : 1; }

  // Block b of lap's blocks: the window's first place and the places of y it gives.
  struct Block {
    int64_t windowStart;
    uint64_t first;
    uint64_t end;
  };
  Block block(int lap, uint64_t b) const {
    if (kind != BlockKind::SAVED) return Block{0, 0, outputs};
    uint64_t lapStart = lap == 0 ? 0 : size;
    uint64_t first = lapStart + b * blockOutputs;
    uint64_t end = std::min(lapStart + lapOutputs(lap), first + blockOutputs);
    return Block{static_cast<int64_t>(first) - (span - 1), first, end};
  }
};

// The layout of a group of span for values of count places over size cells with transforms of
// 2^log (length 0 where there is none).
BlockLayout blockLayout(ConvolutionMode mode, int log, uint32_t span, uint32_t count,
                        uint32_t size);

#endif  // LOOPMIX_CONVOLVE_CONVOLUTION_BLOCKS_H_
