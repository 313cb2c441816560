// RandomStartTable: the start of a random pass (MixBuffer::chooseRandomStart) for every one of the
// 65536 words the generator can give, for one loop size. A mix of many random passes looks its
// starts up here instead of working each out in extended precision: the table costs as much as
// 65536 passes, and is shared out over the threads.
#ifndef LOOPMIX_MIX_RANDOM_START_TABLE_H_
#define LOOPMIX_MIX_RANDOM_START_TABLE_H_

#include <cstdint>

#include "mix/kernel_settings.h"
#include "mix/scratch_block.h"

// From this many random passes on, a mix makes the table.
inline constexpr uint32_t RANDOM_START_TABLE_PASSES = 16384;

class RandomStartTable {
 public:
  // The starts for a loop of size cells (none for 0); obtained() says whether the memory (256 KiB)
  // was had.
  RandomStartTable(uint32_t size, const KernelSettings& kernels);

  bool obtained() const { return starts_.obtained(); }

  // Where a pass starts whose random word is word: wordFraction(word) times size, its whole part,
  // and 0 for a product that rounds up to size.
  uint32_t startFor(uint16_t word) const { return starts_.data()[word]; }

 private:
  ScratchBlock<uint32_t> starts_;
};

#endif  // LOOPMIX_MIX_RANDOM_START_TABLE_H_
