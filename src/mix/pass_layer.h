// PassLayer: how the passes of a mix, once their offsets are chosen, reach the buffer. Either each
// walks the whole source as it comes, or they are recorded (MixPlan) and laid in by the fast mix
// (apply_mix_plan.h), in batches or all at once. The cells come out the same every way; what the
// layer reports is how many passes are in the buffer, so that the progress shown follows the work.
#ifndef LOOPMIX_MIX_PASS_LAYER_H_
#define LOOPMIX_MIX_PASS_LAYER_H_

#include <cstdint>
#include <optional>

#include "convolve/checkpoint.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "mix/pass_offsets.h"
#include "mix/word_tally.h"
#include "platform/machine.h"
#include "platform/scratch_block.h"
#include "sample/wave_sample.h"

enum class LayingSchedule {
  PASS_BY_PASS,  // the literal loop: each pass walks the whole source
  // Recorded and laid in by runs whenever about BATCH_WORK cell additions are waiting, so that
  // the work keeps up with the passes chosen.
  BATCHES,
  // Recorded and laid in after the last pass, by one transform: cheaper than runs.
  AT_ONCE,
};

// About this many cell additions (a few tens of milliseconds) make one batch.
inline constexpr uint64_t BATCH_WORK = uint64_t{1} << 26;

// The schedule for passes passes of sampleCount samples into size cells: PASS_BY_PASS when
// literalPasses; AT_ONCE when the adder's pick (cheapestMethod), judged for the largest sums that
// many passes can make, is the transform; else BATCHES.
LayingSchedule chooseSchedule(bool literalPasses, uint32_t passes, uint32_t sampleCount,
                              uint32_t size, const platform::Machine& machine = {});

class PassLayer {
 public:
  // For passes passes of source into buffer. While recorded passes are laid in, progress is
  // reached with the passes in the buffer of passes (more and more of those recorded, as the work
  // goes on, and all of them when it is done); PASS_BY_PASS reports nothing, as each pass is in
  // the buffer when lay returns. Ends the program with "Insufficient memory" when there is no
  // room to record the passes. Recorded passes are laid in on that machine.
  PassLayer(LayingSchedule schedule, uint32_t passes, const WaveSample& source, MixBuffer& buffer,
            Checkpoint* progress, const platform::Machine& machine = {});
  PassLayer(const PassLayer&) = delete;
  PassLayer& operator=(const PassLayer&) = delete;

  // One pass from offset on, adding the source or subtracting it.
  void lay(uint32_t offset, bool add);

  // One pass from the buffer's next random start (MixBuffer::randomStart). Laid in at once, the
  // passes are counted by their generator word (word_tally.h) and turned into offsets at the end.
  // A mix lays all its passes one way or the other.
  void layRandom(bool add);

  // count passes one after another, as count calls of layRandom, or of lay with the offsets'
  // next ones, would lay them: the first adds where add says, and with alternate each next one
  // does the other; returns whether the pass after them would add. Passes summed by cell or
  // counted by word are taken in one loop, without a call a pass.
  bool layRandomRun(uint32_t count, bool add, bool alternate);
  bool layEvenRun(EvenOffsets& offsets, uint32_t count, bool add, bool alternate);

  // Lays in what is still recorded: the buffer then holds every pass, and its position is where
  // the last one ended.
  void finish();

 private:
  void applyRecorded();
  // Whether passes laid in at once are summed by cell: many of them on a short loop.
  bool netsByCell() const;
  // One pass from offset summed into its cell.
  void netPass(uint32_t offset, bool add) {
    // The mix's starts lie on the loop already: no division for them.
    netted_->data()[offset < buffer_.size ? offset : offset % buffer_.size] += add ? 1 : -1;
    lastOffset_ = offset;
    ++recorded_;
  }

  LayingSchedule schedule_;
  uint32_t passes_;
  const WaveSample& source_;
  MixBuffer& buffer_;
  Checkpoint* progress_;
  platform::Machine machine_;
  std::optional<WordTally> tally_;  // random passes laid in at once
  // Passes laid in at once on a loop of no more than twice as many cells: their net weight a cell
  // (what the plan's merge would make of them), in place of one entry a pass.
  std::optional<platform::ScratchBlock<int64_t>> netted_;
  uint32_t lastOffset_ = 0;      // where the last netted pass began
  std::optional<MixPlan> plan_;  // every other pass recorded, or the tally's offsets
  uint16_t lastWord_ = 0;
  uint64_t passWork_;  // cell additions a pass costs the runs, folded
  uint64_t pendingWork_ = 0;
  uint32_t laid_ = 0;      // passes in the buffer
  uint32_t recorded_ = 0;  // passes chosen
};

#endif  // LOOPMIX_MIX_PASS_LAYER_H_
