#include "convolve/runs.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "convolve/lapped_taps.h"
#include "convolve/pieces.h"
#include "platform/fresh_memory.h"
#include "platform/parallel_sections.h"
#include "platform/scratch_block.h"

namespace {

using platform::ADDITIONS_PER_UNIT;
using platform::Machine;
using platform::ScratchBlock;
using platform::SECTION_WORK;
using platform::Sections;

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

// A source longer than the loop, under more than one offset, is folded onto it first, so that
// each offset costs size additions instead of sampleCount.
bool foldsSource(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
  return sampleCount > size && entryCount > 1;
}

// A source no longer than the loop but covering at least half of it, under several offsets, is
// widened to a lap of the loop's length so that the lapped tiles can add it: they cost a third of
// the plain runs' loop a cell, and the zeros past the source cost less than that saves.
bool widensSource(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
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
  RunsPlan(uint32_t entryCount, uint32_t size, uint32_t valueCount, const Machine& machine)
      : perGroup(static_cast<uint32_t>(std::clamp<uint64_t>(
            SECTION_WORK * machine.threads() / std::max<uint32_t>(valueCount, 1), 1, entryCount))),
        groups((entryCount - 1) / perGroup + 1),
        pieces(piecesOf(size), uint64_t{perGroup} * std::min(PIECE, valueCount), machine) {}

  uint64_t sections() const { return uint64_t{groups} * pieces.count(); }

  uint32_t perGroup;
  uint32_t groups;
  Sections pieces;
};

// Calls addGroup(first, end, firstEntry, endEntry) for each group of entries over each piece of
// the cells, the pieces of a group shared out as one section.
template <typename AddGroup>
void forEachGroupAndPiece(uint32_t entryCount, uint32_t size, const Machine& machine,
                          const RunsPlan& plan, RunsCheckpoint& progress,
                          const AddGroup& addGroup) {
  for (uint32_t group = 0; group < plan.groups; ++group) {
    uint32_t firstEntry = group * plan.perGroup;
    uint32_t endEntry = std::min(entryCount, firstEntry + plan.perGroup);
    plan.pieces.run(
        machine,
        [&](uint32_t piece, uint32_t) {
          uint32_t first = piece * PIECE;
          addGroup(first, std::min(size, first + PIECE), firstEntry, endEntry);
        },
        [&] { progress.sectionDone(); });
  }
}

// The entries' taps added over a lapped fold (lapped_taps.h), tile by tile, piece by piece.
void addLappedEntries(const OffsetSum& sum, const uint32_t* lapped, const Machine& machine,
                      const RunsPlan& plan, RunsCheckpoint& progress) {
  const Taps taps(sum.entries, sum.entryCount, sum.size);
  const LappedTapKernels& kernels = lappedTapKernels(machine.vectors);
  forEachGroupAndPiece(taps.count, sum.size, machine, plan, progress,
                       [&](uint32_t first, uint32_t end, uint32_t firstTap, uint32_t endTap) {
                         addLappedTaps(sum.cells, first, end, lapped, taps, firstTap, endTap,
                                       kernels);
                       });
}

// A loop too short to give every thread pieces of its own, under a source of many laps: the laps
// are shared out instead, in runs of laps a task, each thread folding its tasks' laps onto a fold
// of its own, and the threads' folds are added up at the end. Only where those folds take at most
// an eighth of the source's memory.
struct LapFold {
  LapFold(const OffsetSum& sum, const Machine& machine)
      : size(sum.size),
        laps((uint64_t{sum.sampleCount} - 1) / sum.size + 1),
        // Tasks of about a sixteenth of a section's work, so that the threads share them evenly.
        lapsPerTask(
            std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / 16 / sum.size, 1, laps)),
        tasks(static_cast<uint32_t>((laps - 1) / lapsPerTask + 1)),
        sections(tasks, lapsPerTask * sum.size / ADDITIONS_PER_UNIT, machine) {
    const uint32_t threads = machine.threads();
    wanted = piecesOf(size) < threads && uint64_t{threads} * size * 8 <= sum.sampleCount &&
             machine.shares(tasks, sum.sampleCount / ADDITIONS_PER_UNIT);
  }

  // Folds the source onto fold, reaching progress after each section; false, with nothing done,
  // when the threads' folds cannot be had.
  bool run(const OffsetSum& sum, uint32_t* fold, const Machine& machine,
           RunsCheckpoint& progress) const {
    const uint32_t threads = machine.threads();
    const uint64_t words = uint64_t{threads} * size;
    ScratchBlock<uint32_t> partial(words);
    if (!partial.obtained()) return false;
    platform::bringIn(partial.data(), words * sizeof(uint32_t), machine);
    sections.run(
        machine,
        [&](uint32_t task, uint32_t thread) {
          uint32_t* own = partial.data() + uint64_t{thread} * size;
          uint64_t end = std::min(laps, (task + 1) * lapsPerTask);
          for (uint64_t lap = task * lapsPerTask; lap < end; ++lap) {
            uint64_t first = lap * size;
            uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(size, sum.sampleCount - first));
            addRun(own, sum.samples + first, run, 1);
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

// The source folded onto the first size places of a fold: by the threads' laps where LapFold wants
// them, else piece by piece, in steps() sections either way.
struct SourceFold {
  SourceFold(const OffsetSum& sum, const Machine& machine)
      : pieces(piecesOf(sum.size),
               uint64_t{sum.sampleCount / sum.size + 1} * std::min(PIECE, sum.size) /
                   ADDITIONS_PER_UNIT,
               machine),
        laps(sum, machine) {}

  uint64_t steps() const { return laps.wanted ? laps.sections.count() : pieces.count(); }

  void run(const OffsetSum& sum, uint32_t* fold, const Machine& machine,
           RunsCheckpoint& progress) const {
    if (laps.wanted && laps.run(sum, fold, machine, progress)) return;
    const uint32_t size = sum.size;
    const uint32_t sampleCount = sum.sampleCount;
    // The pieces fold it, counted as the steps the laps' sections would have been.
    const uint64_t foldSteps = steps();
    uint64_t reached = 0;
    pieces.run(
        machine,
        [&](uint32_t piece, uint32_t) {
          uint32_t first = piece * PIECE;
          uint32_t count = std::min(size, first + PIECE) - first;
          for (uint64_t lap = first; lap < sampleCount; lap += size) {
            uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(count, sampleCount - lap));
            addRun(fold + first, sum.samples + lap, run, 1);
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

  Sections pieces;
  LapFold laps;
};

// The source as one lap of the loop, laid out twice over and laid in by the lapped tiles: a source
// longer than the loop folded onto it, a shorter one widened and followed by zeros up to the
// loop's length (a zero adds nothing). False, with nothing done, when the memory cannot be had.
bool addLappedSource(const OffsetSum& sum, const Machine& machine, Checkpoint* checkpoint) {
  const uint32_t size = sum.size;
  ScratchBlock<uint32_t> lapped(uint64_t{2} * size);
  if (!lapped.obtained()) return false;
  uint32_t* fold = lapped.data();
  std::optional<SourceFold> sourceFold;
  if (sum.sampleCount > size) sourceFold.emplace(sum, machine);
  RunsPlan plan(sum.entryCount, size, size, machine);
  RunsCheckpoint progress(checkpoint, (sourceFold ? sourceFold->steps() : 0) + plan.sections());
  if (sourceFold) {
    sourceFold->run(sum, fold, machine, progress);
  } else {
    for (uint32_t i = 0; i < sum.sampleCount; ++i) {
      fold[i] = static_cast<uint32_t>(int32_t{sum.samples[i]});
    }
  }
  std::memcpy(fold + size, fold, uint64_t{size} * sizeof(uint32_t));
  addLappedEntries(sum, fold, machine, plan, progress);
  return true;
}

// What needs no memory: the source itself added from each offset. One that covers a good part of
// the loop (and no more than it) goes piece by piece over the threads; any other, each entry
// walking the whole source around the cells, on the calling thread, with a checkpoint after each
// group of entries of about a section's work.
void addPlainRuns(const OffsetSum& sum, const Machine& machine, Checkpoint* checkpoint) {
  const uint32_t size = sum.size;
  const uint32_t sampleCount = sum.sampleCount;
  if (sampleCount <= size && uint64_t{sampleCount} * 4 >= size) {
    RunsPlan plan(sum.entryCount, size, sampleCount, machine);
    RunsCheckpoint progress(checkpoint, plan.sections());
    forEachGroupAndPiece(sum.entryCount, size, machine, plan, progress,
                         [&](uint32_t first, uint32_t end, uint32_t firstEntry, uint32_t endEntry) {
                           for (uint32_t e = firstEntry; e < endEntry; ++e) {
                             addWithin(sum.cells, first, end, size, sum.entries[e].offset,
                                       sum.samples, sampleCount,
                                       static_cast<uint32_t>(sum.entries[e].weight));
                           }
                         });
    return;
  }
  uint32_t perGroup = static_cast<uint32_t>(
      std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / sampleCount, 1, sum.entryCount));
  RunsCheckpoint progress(checkpoint, (sum.entryCount - 1) / perGroup + 1);
  for (uint32_t e = 0; e < sum.entryCount; ++e) {
    addAround(sum.cells, size, sum.entries[e].offset, sum.samples, sampleCount,
              static_cast<uint32_t>(sum.entries[e].weight));
    if ((e + 1) % perGroup == 0 || e + 1 == sum.entryCount) progress.sectionDone();
  }
}

}  // namespace

void addByRuns(const OffsetSum& sum, const platform::Machine& machine, Checkpoint* checkpoint) {
  if (sum.entryCount == 0 || sum.sampleCount == 0) return;
  const bool lapsSource = foldsSource(sum.entryCount, sum.sampleCount, sum.size) ||
                          widensSource(sum.entryCount, sum.sampleCount, sum.size);
  if (lapsSource && addLappedSource(sum, machine, checkpoint)) return;
  addPlainRuns(sum, machine, checkpoint);
}

uint64_t runsCost(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
  // The lapped tiles add a value at about a third of the cost of the plain runs' loop; folding or
  // widening the source costs about two for each of its samples or the loop's cells.
  if (foldsSource(entryCount, sampleCount, size)) {
    return uint64_t{entryCount} * size / 3 + 2 * uint64_t{sampleCount};
  }
  if (widensSource(entryCount, sampleCount, size)) {
    return uint64_t{entryCount} * size / 3 + 2 * uint64_t{size};
  }
  return uint64_t{entryCount} * sampleCount;
}
