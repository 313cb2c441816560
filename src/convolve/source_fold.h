// The source folded onto the loop: fold[j] = the sum, modulo 2^32, of every sample i with i modulo
// size equal to j. Both of the exact adder's ways lay a source longer than the loop in from its
// fold, which only regroups the additions (exact_adder.h), so that each offset costs size
// additions instead of sampleCount.
//
// A loop that gives every thread pieces of its own is folded piece by piece, each piece by one
// task over all the laps; a loop too short for that, under a source of many laps, is folded lap by
// lap instead, runs of laps a task, each thread onto a fold of its own (size words a thread, at
// most an eighth of the source's memory; the first thread's is the fold itself, the second's the
// spare words where the caller has them), and the threads' folds are added up at the end.
#ifndef LOOPMIX_CONVOLVE_SOURCE_FOLD_H_
#define LOOPMIX_CONVOLVE_SOURCE_FOLD_H_

#include <cstdint>

#include "convolve/checkpoint.h"
#include "convolve/offset_sum.h"
#include "platform/machine.h"
#include "platform/parallel_sections.h"

class SourceFold {
 public:
  // The fold of sum's samples onto sum.size places (sampleCount at least 1), or the fold that it
  // comes with.
  SourceFold(const OffsetSum& sum, const platform::Machine& machine);

  // The sections that run takes, the checkpoint reached after each with those done of them.
  uint64_t steps() const;

  // Adds the fold into fold[0..size), which holds zeros. spare, where given, is size more words
  // holding zeros that the fold may work in (left with any values), so that a thread's own fold
  // needs no memory of its own.
  void run(uint32_t* fold, Checkpoint* checkpoint, uint32_t* spare = nullptr) const;

 private:
  bool foldByLaps(uint32_t* fold, uint32_t* spare, Checkpoint* checkpoint) const;

  const OffsetSum& sum_;
  const platform::Machine& machine_;
  uint64_t laps_;
  uint64_t lapsPerTask_;
  platform::Sections lapSections_;
  platform::Sections pieces_;
  bool byLaps_;
};

#endif  // LOOPMIX_CONVOLVE_SOURCE_FOLD_H_
