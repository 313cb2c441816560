#include "mix/mix_runs.h"

#include <algorithm>

#include "mix/scratch_block.h"

namespace {

// cells[i] += weight * values[i] modulo 2^32, with the usual weights +1 and -1 as plain additions
// and subtractions. Each loop is a straight walk over two arrays, the shape the vectoriser wants.
void addRun(uint32_t* cells, const uint32_t* values, uint32_t count, uint32_t weight) {
  if (weight == 1) {
    for (uint32_t i = 0; i < count; ++i) cells[i] += values[i];
  } else if (weight == UINT32_MAX) {
    for (uint32_t i = 0; i < count; ++i) cells[i] -= values[i];
  } else {
    for (uint32_t i = 0; i < count; ++i) cells[i] += weight * values[i];
  }
}

// The same for 16-bit samples, widened with their sign.
void addRun(uint32_t* cells, const int16_t* values, uint32_t count, uint32_t weight) {
  if (weight == 1) {
    for (uint32_t i = 0; i < count; ++i) cells[i] += static_cast<uint32_t>(int32_t{values[i]});
  } else if (weight == UINT32_MAX) {
    for (uint32_t i = 0; i < count; ++i) cells[i] -= static_cast<uint32_t>(int32_t{values[i]});
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      cells[i] += weight * static_cast<uint32_t>(int32_t{values[i]});
    }
  }
}

// Lays count values into the circular cells from offset on, as often around as they reach.
template <typename Value>
void addAround(uint32_t* cells, uint32_t size, uint32_t offset, const Value* values, uint32_t count,
               uint32_t weight) {
  uint32_t position = offset;
  while (count > 0) {
    uint32_t run = std::min(count, size - position);
    addRun(cells + position, values, run, weight);
    values += run;
    count -= run;
    position = 0;
  }
}

// Told after each entry's work of entryWork cell additions; reaches checkpoint, with the entries
// done of entryCount, once about every CHECKPOINT_WORK of them and after the last.
class RunsCheckpoint {
 public:
  RunsCheckpoint(Checkpoint* checkpoint, uint32_t entryWork, uint32_t entryCount)
      : checkpoint_(checkpoint), entryWork_(entryWork), entryCount_(entryCount) {}
  void entryDone() {
    ++done_;
    pending_ += entryWork_;
    if (pending_ < CHECKPOINT_WORK && done_ < entryCount_) return;
    pending_ = 0;
    reachCheckpoint(checkpoint_, done_, entryCount_);
  }

 private:
  Checkpoint* checkpoint_;
  uint64_t entryWork_;
  uint32_t entryCount_;
  uint32_t done_ = 0;
  uint64_t pending_ = 0;
};

}  // namespace

void mixByRuns(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
               MixBuffer& buffer, Checkpoint* checkpoint) {
  uint32_t size = buffer.size;
  uint32_t sampleCount = source.sampleCount;
  if (entryCount == 0 || sampleCount == 0) return;
  // The cells are signed 32-bit; they are added to as their unsigned counterparts, whose
  // arithmetic wraps modulo 2^32 as the mix requires.
  uint32_t* cells = reinterpret_cast<uint32_t*>(buffer.cells);

  if (sampleCount > size && entryCount > 1) {
    ScratchBlock<uint32_t> folded(size);
    if (folded.obtained()) {
      for (uint32_t lap = 0; lap < sampleCount; lap += std::min(size, sampleCount - lap)) {
        addRun(folded.data(), source.samples + lap, std::min(size, sampleCount - lap), 1);
      }
      RunsCheckpoint progress(checkpoint, size, entryCount);
      for (uint32_t e = 0; e < entryCount; ++e) {
        addAround(cells, size, entries[e].offset, folded.data(), size,
                  static_cast<uint32_t>(entries[e].weight));
        progress.entryDone();
      }
      return;
    }
  }
  RunsCheckpoint progress(checkpoint, sampleCount, entryCount);
  for (uint32_t e = 0; e < entryCount; ++e) {
    addAround(cells, size, entries[e].offset, source.samples, sampleCount,
              static_cast<uint32_t>(entries[e].weight));
    progress.entryDone();
  }
}

uint64_t runsCost(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
  if (sampleCount > size && entryCount > 1) {
    return uint64_t{entryCount} * size + 2 * uint64_t{sampleCount};  // the fold widens samples
  }
  return uint64_t{entryCount} * sampleCount;
}
