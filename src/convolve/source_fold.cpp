/*
 * Sums the samples that fall on the same place of the loop into one word each. The constructor
 * splits the work two ways, by runs of laps and by pieces of the loop, and picks one; steps
 * reports the sections of that choice. run tries the laps if they were picked and otherwise, or
 * when their memory can't be had, goes over the pieces.
 */
#include "convolve/source_fold.h"

#include <algorithm>

#include "convolve/pieces.h"
#include "platform/fresh_memory.h"
#include "platform/scratch_block.h"

namespace {

using platform::ADDITIONS_PER_UNIT;
using platform::SECTION_WORK;

// cells[i] += the sample widened with its sign, modulo 2^32: a straight walk that the compiler
// turns into vector code.
void addSamples(uint32_t* cells, const int16_t* samples, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) cells[i] += static_cast<uint32_t>(int32_t{samples[i]});
}

void addWords(uint32_t* cells, const uint32_t* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) cells[i] += values[i];
}

// Laps rounded up, the last perhaps short: 10 samples on a loop of 4 make 9 / 4 + 1 = 3 laps.
uint64_t lapsOf(const OffsetSum& sum) { return (uint64_t{sum.sampleCount} - 1) / sum.size + 1; }

// Tasks of about a sixteenth of a section's work, so that the threads share them evenly.
uint64_t lapsPerTaskOf(const OffsetSum& sum) {
  return std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / 16 / sum.size, 1, lapsOf(sum));
}

}  // namespace

// Keeps references, so sum and machine must outlive the object. The members' declared order
// matters: laps_ and lapsPerTask_ are set before lapSections_ is built from them.
SourceFold::SourceFold(const OffsetSum& sum, const platform::Machine& machine)
    : sum_(sum),
      machine_(machine),
      laps_(lapsOf(sum)),
      lapsPerTask_(lapsPerTaskOf(sum)),
      lapSections_(static_cast<uint32_t>((laps_ - 1) / lapsPerTask_ + 1),
                   lapsPerTask_ * sum.size / ADDITIONS_PER_UNIT, machine),
      pieces_(
          piecesOf(sum.size),
          uint64_t{sum.sampleCount / sum.size + 1} * std::min(PIECE, sum.size) / ADDITIONS_PER_UNIT,
          machine) {
  const uint32_t threads = machine.threads();
  byLaps_ = !foldGiven(sum) && piecesOf(sum.size) < threads &&
            uint64_t{threads} * sum.size * 8 <= sum.sampleCount &&
            machine.shares(lapSections_.items, sum.sampleCount / ADDITIONS_PER_UNIT);
}

uint64_t SourceFold::steps() const { return byLaps_ ? lapSections_.count() : pieces_.count(); }

bool SourceFold::foldByLaps(uint32_t* fold, uint32_t* spare, Checkpoint* checkpoint) const {
  const uint32_t size = sum_.size;
  const uint32_t threads = machine_.threads();
  // The first thread folds into the fold itself and the second into the spare words, if any.
  const uint32_t ownless = spare != nullptr ? 2 : 1;
  // The min keeps a lone thread that has a spare from wrapping below zero; 8 threads with a spare
  // need 6 * size words.
  const uint64_t words = uint64_t{threads - std::min(threads, ownless)} * size;
  platform::ScratchBlock<uint32_t> partial(words, platform::BlockPages::SMALL);
  // Leaves before any cell is touched, so that run can still fold by pieces into zeros.
  if (words > 0 && !partial.obtained()) return false;
  if (words > 0) platform::bringIn(partial.data(), words * sizeof(uint32_t), machine_);
  auto ownOf = [&](uint32_t thread) {
    if (thread == 0) return fold;
    if (thread == 1 && spare != nullptr) return spare;
    return partial.data() + uint64_t{thread - ownless} * size;
  };
  uint64_t done = 0;
  const uint64_t total = steps();
  lapSections_.run(
      machine_,
      [&](uint32_t task, uint32_t thread) {
        uint32_t* own = ownOf(thread);
        uint64_t end = std::min(laps_, (task + 1) * lapsPerTask_);
        for (uint64_t lap = task * lapsPerTask_; lap < end; ++lap) {
          uint64_t first = lap * size;
          uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(size, sum_.sampleCount - first));
          addSamples(own, sum_.samples + first, run);
        }
      },
      [&] { reachCheckpoint(checkpoint, ++done, total); });
  // Adds the words of threads that ran no task too, so these must have started at zero.
  for (uint32_t thread = 1; thread < threads; ++thread) addWords(fold, ownOf(thread), size);
  return true;
}

void SourceFold::run(uint32_t* fold, Checkpoint* checkpoint, uint32_t* spare) const {
  if (byLaps_ && foldByLaps(fold, spare, checkpoint)) return;
  const uint32_t size = sum_.size;
  const uint32_t sampleCount = sum_.sampleCount;
  // The pieces fold it, counted as the steps the laps' sections would have been.
  const uint64_t total = steps();
  uint64_t done = 0;
  pieces_.run(
      machine_,
      [&](uint32_t piece, uint32_t) {
        uint32_t first = piece * PIECE;
        uint32_t count = std::min(size, first + PIECE) - first;
        if (foldGiven(sum_)) {
          addWords(fold + first, sum_.fold + first, count);
          return;
        }
        // lap is a sample index here, 64 bits wide so that the last step can't wrap. With 10
        // samples and one piece of 4 cells it takes 0, 4 and 8, in runs of 4, 4 and 2.
        for (uint64_t lap = first; lap < sampleCount; lap += size) {
          uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(count, sampleCount - lap));
          addSamples(fold + first, sum_.samples + lap, run);
        }
      },
      [&] {
        // After a failed foldByLaps the total still counts lap sections: pieces beyond it go
        // unreported, and the loop below reports any shortfall.
        if (done < total) reachCheckpoint(checkpoint, ++done, total);
      });
  for (; done < total;) reachCheckpoint(checkpoint, ++done, total);
}
