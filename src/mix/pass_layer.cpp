#include "mix/pass_layer.h"

#include <algorithm>

#include "convolve/circular_convolution.h"
#include "convolve/exact_adder.h"
#include "convolve/runs.h"
#include "mix/apply_mix_plan.h"
#include "mix/r250.h"

LayingSchedule chooseSchedule(bool literalPasses, uint32_t passes, uint32_t sampleCount,
                              uint32_t size, const platform::Machine& machine) {
  if (literalPasses) return LayingSchedule::PASS_BY_PASS;
  // Judged before the offsets are known: every pass at one offset makes the largest sums, the
  // offsets may lie anywhere on the cells, and there are at most as many as passes or cells. The
  // memory is judged by the cells alone: offsets that come close together need far less than
  // the worst, and the job's own bound decides once they are known (the runs taking all the passes
  // at once where it refuses the transform).
  KernelExtent worst;
  worst.span = size;
  worst.positive = passes;
  worst.weightSquares = static_cast<double>(passes) * passes;
  worst.entryCount = std::min(passes, size);
  ConvolutionShape shape =
      convolutionShape(worst, sampleCount, size, machine, MAX_TRANSFORM_LOG, MemoryBound::CELLS);
  AddMethod method = cheapestMethod(shape, worst.entryCount, sampleCount, size);
  return method == AddMethod::CONVOLUTION ? LayingSchedule::AT_ONCE : LayingSchedule::BATCHES;
}

PassLayer::PassLayer(LayingSchedule schedule, uint32_t passes, const WaveSample& source,
                     MixBuffer& buffer, Checkpoint* progress, const platform::Machine& machine)
    : schedule_(schedule),
      passes_(passes),
      source_(source),
      buffer_(buffer),
      progress_(progress),
      machine_(machine),
      passWork_(std::min(source.sampleCount, buffer.size)) {
  // Passes laid in at once get their room with the first of them: many random ones are counted by
  // word (their plan is made once the words are known, with room for one entry a word left).
  if (schedule == LayingSchedule::BATCHES) plan_.emplace(passes);
}

bool PassLayer::netsByCell() const {
  return schedule_ == LayingSchedule::AT_ONCE && uint64_t{buffer_.size} <= 2 * uint64_t{passes_};
}

void PassLayer::layRandom(bool add) {
  // The counts take the memory of 16384 recorded passes: fewer passes are recorded one by one.
  // On a loop whose sums by cell (lay) take less memory than the counts, each pass's start is
  // summed as it comes instead, with no pass over every word afterwards.
  if (recorded_ == 0 && schedule_ == LayingSchedule::AT_ONCE) {
    const uint64_t countsBytes = uint64_t{WordTally::WORDS} * sizeof(int32_t);
    if (uint64_t{passes_} * sizeof(WeightedOffset) >= countsBytes &&
        !(netsByCell() && uint64_t{buffer_.size} * sizeof(int64_t) <= countsBytes)) {
      tally_.emplace();
      if (!tally_->obtained()) tally_.reset();
    }
  }
  if (!tally_) {
    lay(buffer_.randomStart(), add);
    return;
  }
  ++recorded_;
  lastWord_ = r250NextWord();
  if (add) {
    tally_->add(lastWord_);
  } else {
    tally_->subtract(lastWord_);
  }
}

namespace {

// Words of the generator drawn at once for a run of passes.
constexpr uint32_t RUN_WORDS = 256;

}  // namespace

bool PassLayer::layRandomRun(uint32_t count, bool add, bool alternate) {
  uint32_t done = 0;
  // The first pass of the mix decides how they are all laid in.
  if (count > 0 && recorded_ == 0) {
    layRandom(add);
    add = add != alternate;
    done = 1;
  }
  // The generator's words a run of them at a time.
  uint16_t words[RUN_WORDS];
  while (done < count && (tally_ || netted_)) {
    const uint32_t n = std::min(RUN_WORDS, count - done);
    r250NextWords(words, n);
    if (tally_) {
      WordTally& tally = *tally_;
      for (uint32_t i = 0; i < n; ++i) {
        if (add) {
          tally.add(words[i]);
        } else {
          tally.subtract(words[i]);
        }
        add = add != alternate;
      }
      lastWord_ = words[n - 1];
    } else {
      int64_t* sums = netted_->data();
      uint32_t start = 0;
      for (uint32_t i = 0; i < n; ++i) {
        start = buffer_.startOfWord(words[i]);  // below size
        sums[start] += add ? 1 : -1;
        add = add != alternate;
      }
      lastOffset_ = start;
    }
    done += n;
    recorded_ += n;
  }
  for (; done < count; ++done) {
    layRandom(add);
    add = add != alternate;
  }
  return add;
}

bool PassLayer::layEvenRun(EvenOffsets& offsets, uint32_t count, bool add, bool alternate) {
  uint32_t done = 0;
  if (count > 0 && recorded_ == 0) {
    lay(offsets.next(), add);
    add = add != alternate;
    done = 1;
  }
  if (netted_) {
    for (; done < count; ++done) {
      netPass(offsets.next(), add);
      add = add != alternate;
    }
  }
  for (; done < count; ++done) {
    lay(offsets.next(), add);
    add = add != alternate;
  }
  return add;
}

void PassLayer::lay(uint32_t offset, bool add) {
  // Many passes on a short loop, laid in at once, are summed cell by cell as they come (8 bytes a
  // cell, no more than the 16 bytes a pass of their plan, and each pass one addition): their plan
  // is made from the sums, one entry a cell whose passes do not cancel, as the merge leaves them.
  if (recorded_ == 0 && netsByCell()) {
    netted_.emplace(buffer_.size, platform::BlockPages::SMALL);
    if (!netted_->obtained()) netted_.reset();
  }
  if (netted_) {
    netPass(offset, add);
    return;
  }
  ++recorded_;
  if (schedule_ != LayingSchedule::PASS_BY_PASS && !plan_) plan_.emplace(passes_);
  if (schedule_ == LayingSchedule::PASS_BY_PASS) {
    buffer_.position = offset;
    if (add) {
      buffer_.addPass(source_);
    } else {
      buffer_.subtractPass(source_);
    }
    return;
  }
  if (add) {
    plan_->recordAdd(offset);
  } else {
    plan_->recordSubtract(offset);
  }
  pendingWork_ += passWork_;
  if (schedule_ == LayingSchedule::BATCHES && pendingWork_ >= BATCH_WORK) applyRecorded();
}

void PassLayer::finish() {
  if (schedule_ != LayingSchedule::PASS_BY_PASS) applyRecorded();
}

void PassLayer::applyRecorded() {
  // The plan's own steps, counted out over the passes it holds.
  class PassesLaid final : public Checkpoint {
   public:
    explicit PassesLaid(const PassLayer& layer) : layer_(layer) {}
    void reached(uint64_t done, uint64_t total) override {
      uint64_t pending = layer_.recorded_ - layer_.laid_;
      uint64_t laid = layer_.laid_ + (total == 0 ? pending : pending * done / total);
      reachCheckpoint(layer_.progress_, laid, layer_.passes_);
    }

   private:
    const PassLayer& layer_;
  };
  PassesLaid passesLaid(*this);
  if (tally_ && recorded_ > laid_) {
    // One entry a word left, and no more than the cells, on which words share offsets.
    plan_.emplace(std::clamp<uint32_t>(tally_->wordsLeft(), 1, buffer_.size));
    tally_->recordInto(*plan_, buffer_);
    tally_.reset();  // its counts are in the plan: its memory goes back before the work
    plan_->recordLastOffset(buffer_.startOfWord(lastWord_));
  }
  if (netted_ && recorded_ > laid_) {
    const int64_t* sums = netted_->data();
    uint32_t left = 0;
    for (uint32_t cell = 0; cell < buffer_.size; ++cell) left += sums[cell] != 0 ? 1u : 0u;
    plan_.emplace(std::max<uint32_t>(left, 1));
    for (uint32_t cell = 0; cell < buffer_.size; ++cell) {
      if (sums[cell] != 0) plan_->recordNet(cell, sums[cell]);
    }
    plan_->recordLastOffset(lastOffset_);
    netted_.reset();  // the sums are in the plan: their memory goes back before the work
  }
  if (plan_) {
    applyMixPlan(*plan_, source_, buffer_, machine_, AddMethod::CHEAPEST, &passesLaid);
    plan_->clear();
  }
  pendingWork_ = 0;
  laid_ = recorded_;
  reachCheckpoint(progress_, laid_, passes_);
}
