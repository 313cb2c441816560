#include "mix/mix_runs.h"

#include <algorithm>
#include <cstring>

#include "mix/lapped_taps.h"
#include "mix/parallel_sections.h"
#include "mix/scratch_block.h"

namespace {

// The cells and the fold are worked in pieces of this many places, a task each.
constexpr uint32_t PIECE = uint32_t{1} << 13;

uint32_t piecesOf(uint32_t places) { return (places - 1) / PIECE + 1; }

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

// The part of addAround (for count at most size) that falls on the cells from first on below end:
// cell k takes value (k - offset) modulo size, where there is one.
template <typename Value>
void addWithin(uint32_t* cells, uint32_t first, uint32_t end, uint32_t size, uint32_t offset,
               const Value* values, uint32_t count, uint32_t weight) {
  uint32_t j = first >= offset ? first - offset : first + (size - offset);
  for (uint32_t k = first; k < end; j = 0) {
    uint32_t run = std::min(end - k, size - j);
    if (j < count) addRun(cells + k, values + j, std::min(run, count - j), weight);
    k += run;
  }
}

// A source no longer than the loop but covering at least half of it, under several offsets, is
// widened to a lap of the loop's length so that the lapped tiles can add it: they cost a third of
// the plain runs' loop a cell, and the zeros past the source cost less than that saves.
bool laysWidenedSource(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
  return entryCount >= 4 && sampleCount <= size && uint64_t{sampleCount} * 2 >= size;
}

// Reaches checkpoint with the sections done of total.
class RunsCheckpoint {
 public:
  RunsCheckpoint(Checkpoint* checkpoint, uint64_t total) : checkpoint_(checkpoint), total_(total) {}
  void sectionDone() { reachCheckpoint(checkpoint_, ++done_, total_); }

 private:
  Checkpoint* checkpoint_;
  uint64_t total_;
  uint64_t done_ = 0;
};

// The entries in groups of about a section's work over all the cells, and each group's work over
// the pieces of the cells in sections: two tasks of one section never touch the same cell.
struct RunsPlan {
  RunsPlan(uint32_t entryCount, uint32_t size, uint32_t valueCount, const KernelSettings& kernels)
      : perGroup(static_cast<uint32_t>(std::clamp<uint64_t>(
            SECTION_WORK * kernels.threads() / std::max<uint32_t>(valueCount, 1), 1, entryCount))),
        groups((entryCount - 1) / perGroup + 1),
        pieces(piecesOf(size), uint64_t{perGroup} * std::min(PIECE, valueCount), kernels) {}

  uint32_t perGroup;
  uint32_t groups;
  Sections pieces;
};

// Calls addGroup(first, end, firstEntry, endEntry) for each group of entries over each piece of
// the cells, the pieces of a group shared out as one section.
template <typename AddGroup>
void forEachGroupAndPiece(uint32_t entryCount, uint32_t size, const KernelSettings& kernels,
                          const RunsPlan& plan, RunsCheckpoint& progress,
                          const AddGroup& addGroup) {
  for (uint32_t group = 0; group < plan.groups; ++group) {
    uint32_t firstEntry = group * plan.perGroup;
    uint32_t endEntry = std::min(entryCount, firstEntry + plan.perGroup);
    plan.pieces.run(
        kernels,
        [&](uint32_t piece, uint32_t) {
          uint32_t first = piece * PIECE;
          addGroup(first, std::min(size, first + PIECE), firstEntry, endEntry);
        },
        [&] { progress.sectionDone(); });
  }
}

template <typename Value>
void addEntries(const WeightedOffset* entries, uint32_t entryCount, const Value* values,
                uint32_t valueCount, uint32_t* cells, uint32_t size, const KernelSettings& kernels,
                const RunsPlan& plan, RunsCheckpoint& progress) {
  forEachGroupAndPiece(entryCount, size, kernels, plan, progress,
                       [&](uint32_t first, uint32_t end, uint32_t firstEntry, uint32_t endEntry) {
                         for (uint32_t e = firstEntry; e < endEntry; ++e) {
                           addWithin(cells, first, end, size, entries[e].offset, values, valueCount,
                                     static_cast<uint32_t>(entries[e].weight));
                         }
                       });
}

// The same for a lapped fold, tile by tile.
void addLappedEntries(const Taps& taps, const uint32_t* lapped, uint32_t* cells, uint32_t size,
                      const KernelSettings& kernels, const RunsPlan& plan,
                      RunsCheckpoint& progress) {
  forEachGroupAndPiece(taps.count, size, kernels, plan, progress,
                       [&](uint32_t first, uint32_t end, uint32_t firstTap, uint32_t endTap) {
                         addLappedTaps(cells, first, end, lapped, taps, firstTap, endTap, kernels);
                       });
}

// A loop too short to give every thread pieces of its own, under a source of many laps: the laps
// are shared out instead, in runs of laps a task, each thread folding its tasks' laps onto a fold
// of its own, and the threads' folds are added up at the end. Only where those folds take at most
// an eighth of the source's memory.
struct LapFold {
  LapFold(const WaveSample& source, uint32_t foldSize, const KernelSettings& kernels)
      : size(foldSize),
        laps((uint64_t{source.sampleCount} - 1) / foldSize + 1),
        // Tasks of about a sixteenth of a section's work, so that the threads share them evenly.
        lapsPerTask(
            std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / 16 / foldSize, 1, laps)),
        tasks(static_cast<uint32_t>((laps - 1) / lapsPerTask + 1)),
        sections(tasks, lapsPerTask * foldSize / ADDITIONS_PER_UNIT, kernels) {
    const uint32_t threads = kernels.threads();
    wanted = threads >= 2 && piecesOf(foldSize) < threads && tasks >= 2 &&
             uint64_t{threads} * foldSize * 8 <= source.sampleCount &&
             source.sampleCount / ADDITIONS_PER_UNIT >= SHARED_WORK;
  }

  // Folds the source onto fold, reaching progress after each section; false, with nothing done,
  // when the threads' folds cannot be had.
  bool run(const WaveSample& source, uint32_t* fold, const KernelSettings& kernels,
           RunsCheckpoint& progress) const {
    const uint32_t threads = kernels.threads();
    ScratchBlock<uint32_t> partial(uint64_t{threads} * size);
    if (!partial.obtained()) return false;
    // Its first touch here, on one thread: the threads' faults on the same pages would queue.
    std::memset(partial.data(), 0, uint64_t{threads} * size * sizeof(uint32_t));
    sections.run(
        kernels,
        [&](uint32_t task, uint32_t thread) {
          uint32_t* own = partial.data() + uint64_t{thread} * size;
          uint64_t end = std::min(laps, (task + 1) * lapsPerTask);
          for (uint64_t lap = task * lapsPerTask; lap < end; ++lap) {
            uint64_t first = lap * size;
            uint32_t run =
                static_cast<uint32_t>(std::min<uint64_t>(size, source.sampleCount - first));
            addRun(own, source.samples + first, run, 1);
          }
        },
        [&] { progress.sectionDone(); });
    for (uint32_t thread = 0; thread < threads; ++thread) {
      addRun(fold, partial.data() + uint64_t{thread} * size, size, 1);
    }
    return true;
  }

  uint32_t size;
  uint64_t laps;
  uint64_t lapsPerTask;
  uint32_t tasks;
  Sections sections;
  bool wanted = false;
};

}  // namespace

void mixByRuns(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
               MixBuffer& buffer, const KernelSettings& kernels, Checkpoint* checkpoint) {
  uint32_t size = buffer.size;
  uint32_t sampleCount = source.sampleCount;
  if (entryCount == 0 || sampleCount == 0) return;
  // The cells are signed 32-bit; they are added to as their unsigned counterparts, whose
  // arithmetic wraps modulo 2^32 as the mix requires.
  uint32_t* cells = reinterpret_cast<uint32_t*>(buffer.cells);

  if (sampleCount > size && entryCount > 1) {
    ScratchBlock<uint32_t> folded(uint64_t{2} * size);
    if (folded.obtained()) {
      uint32_t* fold = folded.data();
      Sections foldSections(
          piecesOf(size),
          uint64_t{sampleCount / size + 1} * std::min(PIECE, size) / ADDITIONS_PER_UNIT, kernels);
      LapFold lapFold(source, size, kernels);
      RunsPlan plan(entryCount, size, size, kernels);
      const uint64_t foldSteps = lapFold.wanted ? lapFold.sections.count() : foldSections.count();
      RunsCheckpoint progress(checkpoint, foldSteps + uint64_t{plan.groups} * plan.pieces.count());
      if (!lapFold.wanted || !lapFold.run(source, fold, kernels, progress)) {
        // The pieces fold it, counted as the steps the laps' sections would have been.
        uint64_t reached = 0;
        foldSections.run(
            kernels,
            [&](uint32_t piece, uint32_t) {
              uint32_t first = piece * PIECE;
              uint32_t count = std::min(size, first + PIECE) - first;
              for (uint64_t lap = first; lap < sampleCount; lap += size) {
                uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(count, sampleCount - lap));
                addRun(fold + first, source.samples + lap, run, 1);
              }
            },
            [&] {
              if (reached < foldSteps) {
                ++reached;
                progress.sectionDone();
              }
            });
        for (; reached < foldSteps; ++reached) progress.sectionDone();
      }
      std::memcpy(fold + size, fold, uint64_t{size} * sizeof(uint32_t));
      addLappedEntries(Taps(entries, entryCount, size), fold, cells, size, kernels, plan, progress);
      return;
    }
  }
  if (laysWidenedSource(entryCount, sampleCount, size)) {
    ScratchBlock<uint32_t> lapped(uint64_t{2} * size);
    if (lapped.obtained()) {
      // The source widened and followed by zeros up to the loop's length is a fold of one lap;
      // laid out twice over, its offsets are added as a longer source's are.
      uint32_t* values = lapped.data();
      for (uint32_t i = 0; i < sampleCount; ++i) {
        values[i] = static_cast<uint32_t>(int32_t{source.samples[i]});
      }
      std::memcpy(values + size, values, uint64_t{size} * sizeof(uint32_t));
      RunsPlan plan(entryCount, size, size, kernels);
      RunsCheckpoint progress(checkpoint, uint64_t{plan.groups} * plan.pieces.count());
      addLappedEntries(Taps(entries, entryCount, size), values, cells, size, kernels, plan,
                       progress);
      return;
    }
  }
  // A source that covers a good part of the loop is laid in piece by piece; a far shorter one
  // touches too few cells of each piece for that to pay.
  if (sampleCount <= size && uint64_t{sampleCount} * 4 >= size) {
    RunsPlan plan(entryCount, size, sampleCount, kernels);
    RunsCheckpoint progress(checkpoint, uint64_t{plan.groups} * plan.pieces.count());
    addEntries(entries, entryCount, source.samples, sampleCount, cells, size, kernels, plan,
               progress);
    return;
  }
  // Otherwise each entry walks the whole source around the cells, on the calling thread, with a
  // checkpoint after each group of entries of about a section's work.
  uint32_t perGroup = static_cast<uint32_t>(
      std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / sampleCount, 1, entryCount));
  RunsCheckpoint progress(checkpoint, (entryCount - 1) / perGroup + 1);
  for (uint32_t e = 0; e < entryCount; ++e) {
    addAround(cells, size, entries[e].offset, source.samples, sampleCount,
              static_cast<uint32_t>(entries[e].weight));
    if ((e + 1) % perGroup == 0 || e + 1 == entryCount) progress.sectionDone();
  }
}

uint64_t runsCost(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
  // The lapped tiles add a value at about a third of the cost of the plain runs' loop; folding or
  // widening the source costs about two for each of its samples or the loop's cells.
  if (sampleCount > size && entryCount > 1) {
    return uint64_t{entryCount} * size / 3 + 2 * uint64_t{sampleCount};
  }
  if (laysWidenedSource(entryCount, sampleCount, size)) {
    return uint64_t{entryCount} * size / 3 + 2 * uint64_t{size};
  }
  return uint64_t{entryCount} * sampleCount;
}
