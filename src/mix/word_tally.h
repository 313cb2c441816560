// WordTally: random passes counted by the generator word they were drawn from. A random pass
// starts at a function of its word alone (MixBuffer::startOfWord), so passes of one word lay the
// same values in; they are counted first (a pass costs one addition, whatever the number of
// passes), and only the words drawn are turned into offsets, once each. The starts rise with the
// word, but for the last word, whose start is 0 as the first's is, so the netted offsets come out
// in order and merged. Why this changes no cell: apply_mix_plan.h, steps 1 and 2.
#ifndef LOOPMIX_MIX_WORD_TALLY_H_
#define LOOPMIX_MIX_WORD_TALLY_H_

#include <cstdint>

#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "platform/scratch_block.h"

class WordTally {
 public:
  static constexpr uint32_t WORDS = 65536;

  // The counts' memory (4 bytes a word) is had at once; see obtained().
  WordTally();

  // Whether the counts' memory was had; without it the passes are recorded one by one.
  bool obtained() const { return counts_.obtained(); }

  void add(uint16_t word) { ++counts_.data()[word]; }
  void subtract(uint16_t word) { --counts_.data()[word]; }

  // The words whose passes do not cancel: entries recordInto makes at the most.
  uint32_t wordsLeft() const;

  // The words' distinct starts in buffer, with their net passes, into plan (rising, merged), and
  // the counts cleared. plan needs room for one entry a word drawn at the most.
  void recordInto(MixPlan& plan, const MixBuffer& buffer);

 private:
  platform::ScratchBlock<int32_t> counts_;
};

#endif  // LOOPMIX_MIX_WORD_TALLY_H_
