#include "convolve/runs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "convolve/lapped_taps.h"
#include "convolve/pieces.h"
#include "convolve/sample_taps.h"
#include "convolve/source_fold.h"
#include "platform/parallel_sections.h"
#include "platform/scratch_block.h"

namespace {

using platform::ADDITIONS_PER_UNIT;
using platform::Machine;
using platform::ScratchBlock;
using platform::SECTION_WORK;
using platform::Sections;

// The pieces of a source no longer than the loop are whole multiples of this many cells, and at
// most SHORT_PIECE: 256 KiB of cells, which stay in a core's own cache while a stretch of entries
// passes over them.
constexpr uint32_t SHORT_PIECE_STEP = 64;
constexpr uint32_t SHORT_PIECE = uint32_t{1} << 16;
// The entries a piece takes in one task at the most.
constexpr uint32_t MAX_STRETCH = 1024;

// cells[i] += weight * values[i] modulo 2^32 for 16-bit samples widened with their sign, with the
// usual weights +1 and -1 as plain additions and subtractions. Each loop is a straight walk over
// two arrays, the shape the vectoriser wants.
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

// The same for values of a fold, which wrap modulo 2^32 already.
void addRun(uint32_t* cells, const uint32_t* values, uint32_t count, uint32_t weight) {
  if (weight == 1) {
    for (uint32_t i = 0; i < count; ++i) cells[i] += values[i];
  } else if (weight == UINT32_MAX) {
    for (uint32_t i = 0; i < count; ++i) cells[i] -= values[i];
  } else {
    for (uint32_t i = 0; i < count; ++i) cells[i] += weight * values[i];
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

  // The next steps steps, as a part that reaches them itself.
  CheckpointPart part(uint64_t steps) {
    CheckpointPart result(checkpoint_, done_, total_);
    done_ += steps;
    return result;
  }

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

// A source longer than the loop, folded onto it and laid out twice over, then laid in by the
// lapped tiles; false, with nothing done, when the fold's memory cannot be had.
bool addFoldedSource(const OffsetSum& sum, const Machine& machine, Checkpoint* checkpoint) {
  const uint32_t size = sum.size;
  ScratchBlock<uint32_t> lapped(uint64_t{2} * size);
  if (!lapped.obtained()) return false;
  uint32_t* fold = lapped.data();
  const SourceFold sourceFold(sum, machine);
  RunsPlan plan(sum.entryCount, size, size, machine);
  RunsCheckpoint progress(checkpoint, sourceFold.steps() + plan.sections());
  {
    CheckpointPart part = progress.part(sourceFold.steps());
    sourceFold.run(fold, &part, fold + size);  // the second lap is written over after it
  }
  std::memcpy(fold + size, fold, size_t{size} * sizeof(uint32_t));
  addLappedEntries(sum, fold, machine, plan, progress);
  return true;
}

// A source no longer than the loop, widened and followed by zeros up to the loop's length, is a
// fold of one lap; laid out twice over, its offsets are added as a longer source's are. False,
// with nothing done, when its memory cannot be had.
bool addWidenedSource(const OffsetSum& sum, const Machine& machine, Checkpoint* checkpoint) {
  const uint32_t size = sum.size;
  ScratchBlock<uint32_t> lapped(uint64_t{2} * size);
  if (!lapped.obtained()) return false;
  uint32_t* values = lapped.data();
  for (uint32_t i = 0; i < sum.sampleCount; ++i) {
    values[i] = static_cast<uint32_t>(int32_t{sum.samples[i]});
  }
  std::memcpy(values + size, values, size_t{size} * sizeof(uint32_t));
  RunsPlan plan(sum.entryCount, size, size, machine);
  RunsCheckpoint progress(checkpoint, plan.sections());
  addLappedEntries(sum, values, machine, plan, progress);
  return true;
}

// Whether the entries' offsets rise, as a merged plan holds them.
bool offsetsRise(const OffsetSum& sum) {
  for (uint32_t e = 1; e < sum.entryCount; ++e) {
    if (sum.entries[e].offset < sum.entries[e - 1].offset) return false;
  }
  return true;
}

// The entries, offsets rising, whose values reach the cells from first on below end: the offsets
// from first - (sampleCount - 1) to end - 1 around the circle, in at most two stretches.
struct ReachingEntries {
  uint32_t begin[2] = {0, 0};
  uint32_t end[2] = {0, 0};

  uint32_t count() const { return end[0] - begin[0] + end[1] - begin[1]; }
  // The entry of the ith reaching one.
  uint32_t entry(uint32_t i) const {
    const uint32_t firstStretch = end[0] - begin[0];
    return i < firstStretch ? begin[0] + i : begin[1] + (i - firstStretch);
  }
};

ReachingEntries reachingEntries(const OffsetSum& sum, uint32_t first, uint32_t end) {
  ReachingEntries reaching;
  const uint64_t size = sum.size;
  if (uint64_t{sum.sampleCount} + (end - first) - 1 >= size) {
    reaching.end[0] = sum.entryCount;
    return reaching;
  }
  const uint32_t low = static_cast<uint32_t>((first + size - (sum.sampleCount - 1)) % size);
  const uint32_t high = end - 1;
  const WeightedOffset* entries = sum.entries;
  auto firstAtOrAbove = [&](uint32_t offset) {
    return static_cast<uint32_t>(
        std::lower_bound(entries, entries + sum.entryCount, offset,
                         [](const WeightedOffset& e, uint32_t o) { return e.offset < o; }) -
        entries);
  };
  const uint32_t highEnd = high + 1 == size ? sum.entryCount : firstAtOrAbove(high + 1);
  if (low <= high) {
    reaching.begin[0] = firstAtOrAbove(low);
    reaching.end[0] = highEnd;
  } else {
    reaching.end[0] = highEnd;  // from 0 up to high
    reaching.begin[1] = firstAtOrAbove(low);
    reaching.end[1] = sum.entryCount;
  }
  return reaching;
}

// A source no longer than the loop under entries in rising order: the cells in pieces that stay in
// the processor's cache, each taking the entries that reach it a stretch at a time, so that the
// cells are brought in once for a stretch of entries and the values of neighbouring offsets,
// which overlap, come from the cache too. A round gives every piece its next stretch; its pieces
// are shared out in sections, no two tasks of one on the same cells.
void addShortSource(const OffsetSum& sum, const Machine& machine, Checkpoint* checkpoint) {
  const uint32_t size = sum.size;
  const uint64_t threads = machine.threads();
  const uint32_t pieceLength = static_cast<uint32_t>(
      std::clamp<uint64_t>((uint64_t{size} / threads) / SHORT_PIECE_STEP * SHORT_PIECE_STEP,
                           SHORT_PIECE_STEP, SHORT_PIECE));
  const uint32_t pieceCount = static_cast<uint32_t>((uint64_t{size} - 1) / pieceLength + 1);
  const uint32_t stretch = static_cast<uint32_t>(
      std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / pieceLength, 1, MAX_STRETCH));
  const SampleTapKernels& kernels = sampleTapKernels(machine.vectors);
  std::vector<ReachingEntries> reaching(pieceCount);
  uint32_t rounds = 0;
  for (uint32_t p = 0; p < pieceCount; ++p) {
    const uint32_t first = p * pieceLength;
    reaching[p] = reachingEntries(sum, first, std::min(size, first + pieceLength));
    const uint32_t count = reaching[p].count();
    rounds = std::max(rounds, count == 0 ? 0 : (count - 1) / stretch + 1);
  }
  // The pieces that take a stretch in each round, and the sections of them all, for the progress.
  const Sections perRound(pieceCount, uint64_t{pieceLength} * stretch / ADDITIONS_PER_UNIT,
                          machine);
  std::vector<uint32_t> active;
  uint64_t sections = 0;
  for (uint32_t round = 0; round < rounds; ++round) {
    uint32_t pieces = 0;
    for (const ReachingEntries& r : reaching) pieces += r.count() > round * stretch ? 1 : 0;
    sections += (pieces - 1) / perRound.perSection + 1;
  }
  RunsCheckpoint progress(checkpoint, sections);
  for (uint32_t round = 0; round < rounds; ++round) {
    active.clear();
    for (uint32_t p = 0; p < pieceCount; ++p) {
      if (reaching[p].count() > round * stretch) active.push_back(p);
    }
    const Sections pieces(static_cast<uint32_t>(active.size()), perRound.itemWork, machine);
    pieces.run(
        machine,
        [&](uint32_t item, uint32_t) {
          const uint32_t piece = active[item];
          const uint32_t first = piece * pieceLength;
          const uint32_t end = std::min(size, first + pieceLength);
          const ReachingEntries& r = reaching[piece];
          const uint32_t from = round * stretch;
          const uint32_t to = std::min(r.count(), from + stretch);
          // The entries whose values cover the whole piece are its taps, by their weight's kind;
          // those that cover a part of it are laid in as plain runs.
          SampleTap taps[MAX_STRETCH];
          uint32_t kinds[3] = {0, 0, 0};
          for (int pass = 0; pass < 2; ++pass) {
            uint32_t at[3] = {0, kinds[0], kinds[0] + kinds[1]};
            for (uint32_t i = from; i < to; ++i) {
              const WeightedOffset& entry = sum.entries[r.entry(i)];
              const uint32_t weight = static_cast<uint32_t>(entry.weight);
              const uint64_t j = (uint64_t{first} + size - entry.offset) % size;
              if (j + (end - first) > sum.sampleCount) {
                if (pass == 0) {
                  addWithin(sum.cells, first, end, size, entry.offset, sum.samples, sum.sampleCount,
                            weight);
                }
                continue;
              }
              const int kind = weight == 1 ? 0 : weight == UINT32_MAX ? 1 : 2;
              if (pass == 0) {
                ++kinds[kind];
              } else {
                taps[at[kind]++] = SampleTap{sum.samples + j, weight};
              }
            }
          }
          const SampleTaps pieceTaps{taps, kinds[0] + kinds[1] + kinds[2], kinds[0],
                                     kinds[0] + kinds[1]};
          addSampleTaps(sum.cells + first, end - first, pieceTaps, kernels);
        },
        [&] { progress.sectionDone(); });
  }
}

// What needs no memory: the source itself added from each offset. One no longer than the loop goes
// piece by piece of the cells over the threads (on one thread only where it covers a good part of
// the loop: a shorter one passes over most pieces in vain); any other, each entry walking the whole
// source (or the fold it comes with) around the cells, on the calling thread, with a checkpoint
// after each group of entries of about a section's work.
void addPlainRuns(const OffsetSum& sum, const Machine& machine, Checkpoint* checkpoint) {
  const uint32_t size = sum.size;
  const uint32_t sampleCount = sum.sampleCount;
  if (sampleCount <= size && offsetsRise(sum)) {
    addShortSource(sum, machine, checkpoint);
    return;
  }
  if (sampleCount <= size && (uint64_t{sampleCount} * 4 >= size || machine.threads() > 1)) {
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
  // A source that comes folded lays its fold in from each offset: the same sums, a lap each.
  const bool given = foldGiven(sum);
  const uint32_t valueCount = given ? size : sampleCount;
  uint32_t perGroup = static_cast<uint32_t>(
      std::clamp<uint64_t>(SECTION_WORK * ADDITIONS_PER_UNIT / valueCount, 1, sum.entryCount));
  RunsCheckpoint progress(checkpoint, (sum.entryCount - 1) / perGroup + 1);
  for (uint32_t e = 0; e < sum.entryCount; ++e) {
    const uint32_t weight = static_cast<uint32_t>(sum.entries[e].weight);
    if (given) {
      addAround(sum.cells, size, sum.entries[e].offset, sum.fold, size, weight);
    } else {
      addAround(sum.cells, size, sum.entries[e].offset, sum.samples, sampleCount, weight);
    }
    if ((e + 1) % perGroup == 0 || e + 1 == sum.entryCount) progress.sectionDone();
  }
}

}  // namespace

void addByRuns(const OffsetSum& sum, const platform::Machine& machine, Checkpoint* checkpoint) {
  if (sum.entryCount == 0 || sum.sampleCount == 0) return;
  if (foldsSource(sum.entryCount, sum.sampleCount, sum.size) &&
      addFoldedSource(sum, machine, checkpoint)) {
    return;
  }
  if (widensSource(sum.entryCount, sum.sampleCount, sum.size) &&
      addWidenedSource(sum, machine, checkpoint)) {
    return;
  }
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

uint64_t runsScratchBytes(uint32_t entryCount, uint32_t sampleCount, uint32_t size) {
  const bool lapped =
      foldsSource(entryCount, sampleCount, size) || widensSource(entryCount, sampleCount, size);
  return lapped ? uint64_t{2} * size * sizeof(uint32_t) : 0;
}
