#include "convolve/circular_convolution.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "convolve/convolution_blocks.h"
#include "convolve/number_theoretic_transform.h"
#include "convolve/pieces.h"
#include "convolve/source_fold.h"
#include "platform/fresh_memory.h"
#include "platform/parallel_sections.h"
#include "platform/scratch_block.h"

namespace {

using platform::ADDITIONS_PER_UNIT;
using platform::Machine;
using platform::Sections;

const PrimeField& FIELD = FIRST_TRANSFORM_FIELD;
constexpr uint32_t PRIME = CONVOLUTION_PRIME;
constexpr uint64_t LIMIT = CONVOLUTION_LIMIT;

// Units of work (machine.h) a place of a block costs: its digit put in the window, its product
// with the kernel's transform, and its sum added into a cell.
constexpr uint64_t GATHER_UNITS = 1;
constexpr uint64_t MULTIPLY_UNITS = 4;
constexpr uint64_t ADD_UNITS = 1;

// The residue of v, for v from -2^31 to 2^31 - 1: p is above 2^30, so two steps at the most.
uint32_t residueOf(int64_t v) {
  if (v < 0) v += PRIME;
  if (v < 0) v += PRIME;
  if (v >= PRIME) v -= PRIME;
  if (v >= PRIME) v -= PRIME;
  return static_cast<uint32_t>(v);
}

// A group of the kernel: its places start..start + span - 1 (offsets less the kernel's first,
// around the circle).
struct Group {
  uint32_t start;
  uint32_t span;  // 0: no entry falls in it
};

// Work done and to do, in units (machine.h), reported to the checkpoint as it goes.
class WorkProgress {
 public:
  WorkProgress(Checkpoint* checkpoint, uint64_t total) : checkpoint_(checkpoint), total_(total) {}

  void advance(uint64_t units) {
    done_ = std::min(total_, done_ + units);
    reachCheckpoint(checkpoint_, done_, total_);
  }

  // Less work turned out to be left: total units in all (not below those done).
  void setTotal(uint64_t total) { total_ = std::max(total, done_); }

  // The next units units, reached by a computation that counts its own steps.
  class Part final : public Checkpoint {
   public:
    Part(WorkProgress& owner, uint64_t units) : owner_(owner), first_(owner.done_), units_(units) {}
    ~Part() { owner_.reachAt(first_ + units_); }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    void reached(uint64_t done, uint64_t total) override {
      owner_.reachAt(first_ + (total == 0 ? units_ : units_ * done / total));
    }

   private:
    WorkProgress& owner_;
    uint64_t first_;
    uint64_t units_;
  };

 private:
  void reachAt(uint64_t done) {
    done = std::min(total_, done);
    if (done <= done_) return;
    done_ = done;
    reachCheckpoint(checkpoint_, done_, total_);
  }

  Checkpoint* checkpoint_;
  uint64_t total_;
  uint64_t done_ = 0;
};

// Runs task over the sections' items, advancing progress by unitsPerItem for each item done.
template <typename Task>
void runCounted(const Sections& sections, const Machine& machine, const Task& task,
                uint64_t unitsPerItem, WorkProgress& progress) {
  uint32_t done = 0;
  sections.run(machine, task, [&] {
    const uint32_t now = std::min<uint32_t>(done + sections.perSection, sections.items);
    progress.advance(uint64_t{now - done} * unitsPerItem);
    done = now;
  });
}

// The extremes and the squares of a piece of the values.
struct PieceStatistics {
  int64_t least = 0;
  int64_t most = 0;
  double squares = 0;
};

// One convolution of a job's weights with its source's values, group by group of the kernel: the
// kernel's transform, then every block, digit by digit: its window's digits, their transform, the
// product with the kernel's, the inverse, and its places of y added into the cells.
class Convolution {
 public:
  Convolution(const OffsetSum& sum, const ConvolutionShape& shape, const Machine& machine)
      : sum_(sum),
        shape_(shape),
        machine_(machine),
        kernelExtent_(kernelExtent(sum.entries, sum.entryCount, sum.size)),
        folded_(sum.sampleCount > sum.size),
        count_(folded_ ? sum.size : sum.sampleCount),
        length_(uint64_t{1} << shape.log),
        workers_(shape.blocksApart ? std::clamp<uint64_t>(shape.blocks, 1, machine.threads()) : 1),
        // A fold that comes with the source is the windows' values as they are.
        foldsWindows_(folded_ && shape.foldsWindows && !foldGiven(sum)),
        laps_(folded_ ? (uint64_t{sum.sampleCount} - 1) / sum.size + 1 : 1),
        fold_(folded_ && !foldsWindows_ && !foldGiven(sum) ? sum.size : 0),
        kernel_(length_),
        work_(length_ * workers_),
        windows_(foldsWindows_ ? length_ * workers_ : 0),
        plan_(shape.log, FIELD, machine),
        scale_(FIELD.toMontgomery(
            FIELD.toMontgomery(FIELD.power(static_cast<uint32_t>(length_ % PRIME), PRIME - 2u)))) {
    int64_t least = 0;
    int64_t most = 0;
    worstExtremes(sum.sampleCount, sum.size, &least, &most);
    split_ = digitSplit(kernelExtent_, least, most);
    worstDigits_ = split_.count;
    const uint32_t groupSpan = shape.groups > 1 ? shape.groupSpan : kernelExtent_.span;
    for (uint32_t g = 0; g < shape.groups; ++g) {
      groups_.push_back(Group{g * groupSpan, 0});
    }
    for (uint32_t e = 0; e < sum.entryCount; ++e) {
      const uint32_t place = placeOf(sum.entries[e].offset);
      Group& group = groups_[shape.groups > 1 ? place / groupSpan : 0];
      group.span = std::max(group.span, place - group.start + 1);
    }
  }

  bool obtained() const {
    return (!folded_ || foldsWindows_ || foldGiven(sum_) || fold_.obtained()) &&
           kernel_.obtained() && work_.obtained() && (!foldsWindows_ || windows_.obtained()) &&
           plan_.obtained() && split_.count > 0;
  }

  // An entry's place in the kernel: its offset less the kernel's first, around the circle.
  uint32_t placeOf(uint32_t offset) const {
    return static_cast<uint32_t>((uint64_t{offset} + sum_.size - kernelExtent_.first) % sum_.size);
  }

  // The offset of a group's place 0, from which its places of y are laid around the cells.
  uint32_t baseOf(const Group& group) const {
    return static_cast<uint32_t>((uint64_t{kernelExtent_.first} + group.start) % sum_.size);
  }

  int run(Checkpoint* checkpoint) {
    WorkProgress progress(checkpoint, totalUnits(split_.count));
    bringIn(kernel_.data(), length_, progress);
    bringIn(work_.data(), length_ * workers_, progress);
    if (foldsWindows_) bringIn(windows_.data(), length_ * workers_, progress);
    // The cells that the sums reach too, which may hold sums already: where the system gives small
    // pages, the threads that add into them would otherwise fault in the same regions at once and
    // wait on each other for most of the mix. Those that no sum reaches stay out of memory.
    const uint64_t first = kernelExtent_.first;
    const uint64_t reached = reachedCells();
    const uint64_t beforeEnd = std::min<uint64_t>(reached, sum_.size - first);
    for (const auto& [at, count] : {std::pair<uint64_t, uint64_t>{first, beforeEnd},
                                    std::pair<uint64_t, uint64_t>{0, reached - beforeEnd}}) {
      if (count == 0) continue;
      platform::bringInBySections(
          sum_.cells + at, count * sizeof(uint32_t), machine_,
          [&](uint64_t bytes) { progress.advance(bytes * platform::FRESH_UNITS_PER_BYTE); }, true);
    }
    prepareValues(progress);
    progress.setTotal(totalUnits(split_.count));
    for (size_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].span == 0) continue;
      transformKernel(groups_[g], g > 0, progress);
      addGroup(groups_[g], progress);
    }
    return split_.count;
  }

 private:
  // The fold's values as the signed words they stand for: the source's own, or the one made here.
  const int32_t* foldValues() const {
    return reinterpret_cast<const int32_t*>(foldGiven(sum_) ? sum_.fold : fold_.data());
  }

  BlockLayout layoutOf(const Group& group) const {
    return blockLayout(shape_.mode, shape_.log, group.span, count_, sum_.size);
  }

  // The cells that the sums reach, from the kernel's first offset on around the circle: along a
  // line, the kernel's span and the source's length less one, else all of them.
  uint64_t reachedCells() const {
    if (shape_.mode != ConvolutionMode::LINE) return sum_.size;
    return std::min<uint64_t>(sum_.size, uint64_t{kernelExtent_.span} + count_ - 1);
  }

  uint64_t transformUnits() const { return length_ * static_cast<uint64_t>(shape_.log + 2); }
  uint64_t digitUnits(const BlockLayout& layout) const {
    return 2 * transformUnits() + (GATHER_UNITS + MULTIPLY_UNITS) * length_ +
           ADD_UNITS * layout.blockOutputs;
  }
  // The fold, with its memory, which comes in as it is written.
  uint64_t foldUnits() const {
    if (!folded_ || foldsWindows_ || foldGiven(sum_)) return 0;
    return uint64_t{sum_.sampleCount} / ADDITIONS_PER_UNIT +
           uint64_t{sum_.size} * sizeof(uint32_t) * platform::FRESH_UNITS_PER_BYTE + 1;
  }
  // The values' extremes and squares, where they may allow fewer digits.
  uint64_t statisticsUnits() const {
    return worstDigits_ > 1 && !foldsWindows_ ? count_ / ADDITIONS_PER_UNIT : 0;
  }
  // A window folded from the source's laps, once a block.
  uint64_t windowUnits() const {
    return foldsWindows_ ? length_ * laps_ / ADDITIONS_PER_UNIT + length_ : 0;
  }

  uint64_t totalUnits(int digits) const {
    uint64_t units = (length_ * (1 + workers_ * (foldsWindows_ ? 2 : 1)) + reachedCells()) *
                         sizeof(uint32_t) * platform::FRESH_UNITS_PER_BYTE +
                     foldUnits() + statisticsUnits();
    for (const Group& group : groups_) {
      if (group.span == 0) continue;
      const BlockLayout layout = layoutOf(group);
      units += transformUnits() + length_ + sum_.entryCount;
      units +=
          layout.blocks() * (static_cast<uint64_t>(digits) * digitUnits(layout) + windowUnits());
    }
    return units;
  }

  void bringIn(uint32_t* block, uint64_t words, WorkProgress& progress) {
    platform::bringInBySections(block, words * sizeof(uint32_t), machine_, [&](uint64_t bytes) {
      progress.advance(bytes * platform::FRESH_UNITS_PER_BYTE);
    });
  }

  // The fold, where the source is longer than the cells, and the values' extremes and squares,
  // from which the digits are chosen.
  void prepareValues(WorkProgress& progress) {
    if (foldsWindows_) return;  // neither a fold nor its statistics: the digits stay as planned
    if (folded_ && !foldGiven(sum_)) {
      const SourceFold fold(sum_, machine_);
      WorkProgress::Part part(progress, foldUnits());
      fold.run(fold_.data(), &part);
    }
    if (worstDigits_ == 1) return;
    const Sections pieces(piecesOf(count_), PIECE / ADDITIONS_PER_UNIT, machine_);
    std::vector<PieceStatistics> statistics(pieces.items);
    const int32_t* fold = foldValues();
    runCounted(
        pieces, machine_,
        [&](uint32_t piece, uint32_t) {
          const uint32_t first = piece * PIECE;
          const uint32_t end = std::min(count_, first + PIECE);
          PieceStatistics s;
          if (folded_) {
            statisticsOf(fold + first, end - first, s);
          } else {
            statisticsOf(sum_.samples + first, end - first, s);
          }
          statistics[piece] = s;
        },
        PIECE / ADDITIONS_PER_UNIT, progress);
    PieceStatistics all;
    for (const PieceStatistics& s : statistics) {
      all.least = std::min(all.least, s.least);
      all.most = std::max(all.most, s.most);
      all.squares += s.squares;
    }
    DigitSplit fewer = digitSplit(kernelExtent_, all.least, all.most);
    // By Cauchy and Schwarz no sum is larger than the root of the weights' squares times the
    // values' squares. Both come as doubles, each within a relative 2^-26 or so of the true ones;
    // the limit is lowered by far more than that.
    const double limit = static_cast<double>(LIMIT);
    if (kernelExtent_.weightSquares * all.squares <= limit * limit * (1 - 1e-6)) {
      fewer = DigitSplit{1, 0, true};
    }
    if (fewer.count > 0 && fewer.count < split_.count) split_ = fewer;
  }

  template <typename Value>
  static void statisticsOf(const Value* values, uint32_t count, PieceStatistics& s) {
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t v = static_cast<int64_t>(values[i]);
      s.least = std::min(s.least, v);
      s.most = std::max(s.most, v);
      s.squares += static_cast<double>(v) * static_cast<double>(v);
    }
  }

  // The group's weights' residues in the kernel's block, and their transform.
  void transformKernel(const Group& group, bool clear, WorkProgress& progress) {
    uint32_t* kernel = kernel_.data();
    if (clear) std::fill(kernel, kernel + length_, 0u);
    for (uint32_t e = 0; e < sum_.entryCount; ++e) {
      const WeightedOffset& entry = sum_.entries[e];
      const uint32_t at = placeOf(entry.offset);
      if (at < group.start || at - group.start >= group.span) continue;
      uint32_t& place = kernel[at - group.start];
      place = FIELD.add(place, residueOf(wrappedWeight(entry.weight)));
    }
    progress.advance(length_ + sum_.entryCount);
    WorkProgress::Part part(progress, transformUnits());
    plan_.forward(kernel, &part);
  }

  // The window of values from start on (around the circle, or along the line with zeros beside
  // the values) as residues of digit j: emit(place, first value, count) for the runs of values,
  // zeros(place, count) for the rest.
  template <typename Values, typename Zeros>
  void forEachRun(int64_t start, uint64_t length, const Values& emit, const Zeros& zeros) const {
    const uint64_t size = sum_.size;
    uint64_t place = 0;
    if (shape_.mode == ConvolutionMode::CIRCLE) {
      int64_t modulus = static_cast<int64_t>(size);
      uint64_t q = static_cast<uint64_t>(((start % modulus) + modulus) % modulus);
      while (place < length) {
        uint64_t run = std::min(length - place, size - q);
        uint64_t valid = q < count_ ? std::min<uint64_t>(run, count_ - q) : 0;
        if (valid > 0) emit(place, q, valid);
        if (run > valid) zeros(place + valid, run - valid);
        place += run;
        q = 0;
      }
      return;
    }
    const int64_t end = start + static_cast<int64_t>(length);
    const int64_t valuesStart = std::max<int64_t>(start, 0);
    const int64_t valuesEnd = std::min<int64_t>(end, count_);
    if (start < 0) {
      place = std::min<uint64_t>(length, static_cast<uint64_t>(-start));
      zeros(0, place);
    }
    if (valuesEnd > valuesStart) {
      emit(static_cast<uint64_t>(valuesStart - start), static_cast<uint64_t>(valuesStart),
           static_cast<uint64_t>(valuesEnd - valuesStart));
      place = static_cast<uint64_t>(valuesEnd - start);
    }
    if (place < length) zeros(place, length - place);
  }

  // Digit j of count values as residues. The digits below the top one are bits of the value's
  // 32-bit word, below p as they are; the signed top one, shifted down at least a bit, lies
  // within +-2^30 and needs p added where it is negative; a whole value (one digit) may need 2p,
  // or p taken away. Plain loops on 32-bit words, which the compiler turns into vector code.
  template <typename Value>
  void putDigits(uint32_t* out, const Value* values, uint64_t count, int j) const {
    const DigitSplit split = split_;
    const uint32_t shift = static_cast<uint32_t>(j * split.bits);
    if (split.count == 1) {
      for (uint64_t i = 0; i < count; ++i) {
        const int32_t v = values[i];
        // Below zero: v + 2p, as a word 2^32 - 2p below v's own.
        const uint32_t t =
            static_cast<uint32_t>(v) - (static_cast<uint32_t>(v >> 31) & (0u - 2u * PRIME));
        out[i] = t >= PRIME ? t - PRIME : t;
      }
    } else if (j < split.count - 1 || !split.signedTop) {
      const uint32_t mask = (uint32_t{1} << split.bits) - 1;
      for (uint64_t i = 0; i < count; ++i) {
        out[i] = (static_cast<uint32_t>(static_cast<int32_t>(values[i])) >> shift) & mask;
      }
    } else {
      for (uint64_t i = 0; i < count; ++i) {
        const int32_t d = static_cast<int32_t>(values[i]) >> shift;
        out[i] = static_cast<uint32_t>(d) + (static_cast<uint32_t>(d >> 31) & PRIME);
      }
    }
  }

  // Places first..end of the window from start on, folded from the source's laps, into window.
  void foldWindow(int32_t* window, int64_t start, uint64_t first, uint64_t end) const {
    const uint64_t size = sum_.size;
    const uint64_t sampleCount = sum_.sampleCount;
    forEachRun(
        start + static_cast<int64_t>(first), end - first,
        [&](uint64_t place, uint64_t at, uint64_t count) {
          // Sums modulo 2^32, as the fold's.
          uint32_t* w = reinterpret_cast<uint32_t*>(window + first + place);
          std::fill(w, w + count, 0u);
          for (uint64_t lap = at; lap < sampleCount; lap += size) {
            const int16_t* samples = sum_.samples + lap;
            const uint64_t n = std::min(count, sampleCount - lap);
            for (uint64_t i = 0; i < n; ++i) w[i] += static_cast<uint32_t>(int32_t{samples[i]});
          }
        },
        [&](uint64_t place, uint64_t count) {
          std::fill(window + first + place, window + first + place + count, 0);
        });
  }

  // Places first..end of the window from start on, as residues of digit j, into out; where the
  // windows are folded, from the block's window folded already.
  void gather(uint32_t* out, const int32_t* window, int64_t start, uint64_t first, uint64_t end,
              int j) const {
    if (foldsWindows_) {
      putDigits(out + first, window + first, end - first, j);
      return;
    }
    const int32_t* fold = foldValues();
    forEachRun(
        start + static_cast<int64_t>(first), end - first,
        [&](uint64_t place, uint64_t at, uint64_t count) {
          if (folded_) {
            putDigits(out + first + place, fold + at, count, j);
          } else {
            putDigits(out + first + place, sum_.samples + at, count, j);
          }
        },
        [&](uint64_t place, uint64_t count) {
          std::fill(out + first + place, out + first + place + count, 0u);
        });
  }

  // The window's transform times the kernel's, and its inverse, which gives the plain
  // convolution: the first product divides by 2^32, the second by 2^32 and the length and puts the
  // 2^64 back.
  void convolve(uint32_t* values, Checkpoint* checkpoint) {
    plan_.convolve(values, kernel_.data(), scale_, checkpoint);
  }
  void convolveAlone(uint32_t* values, uint32_t thread) {
    plan_.convolveAlone(values, kernel_.data(), scale_, thread);
  }

  // y's places first..end of block (digit j's share) into the cells, from the transform's places
  // i = t - windowStart.
  void addPlaces(const uint32_t* values, const BlockLayout::Block& block, uint64_t first,
                 uint64_t end, int j, uint32_t base) const {
    const uint32_t shift = static_cast<uint32_t>(j * split_.bits);
    const uint64_t size = sum_.size;
    uint32_t* cells = sum_.cells;
    uint64_t t = first;
    uint64_t cell = (t + base) % size;
    while (t < end) {
      uint64_t run = std::min(end - t, size - cell);
      const uint32_t* from =
          values + static_cast<uint64_t>(static_cast<int64_t>(t) - block.windowStart);
      for (uint64_t i = 0; i < run; ++i) {
        const uint32_t r = from[i];
        const uint32_t value = r <= LIMIT ? r : r - PRIME;  // modulo 2^32, r - p is its integer
        cells[cell + i] += value << shift;
      }
      t += run;
      cell = 0;
    }
  }

  // Every block of the group, digit by digit, into the cells.
  void addGroup(const Group& group, WorkProgress& progress) {
    const BlockLayout layout = layoutOf(group);
    const uint64_t digitWork = digitUnits(layout);
    const int digits = split_.count;
    for (int lap = 0; lap < 2; ++lap) {
      const uint64_t blocks =
          layout.kind == BlockKind::SAVED ? layout.lapBlocks(lap) : (lap == 0 ? 1 : 0);
      if (blocks == 0) continue;
      if (shape_.blocksApart) {
        // A block a task, each with values of its own, a section of them at a time: each block's
        // places lie in one lap, and the blocks of one lap go to cells of their own.
        const uint64_t blockWork = static_cast<uint64_t>(digits) * digitWork + windowUnits();
        for (uint64_t first = 0; first < blocks; first += workers_) {
          const uint32_t count = static_cast<uint32_t>(std::min(workers_, blocks - first));
          auto task = [&](uint32_t i, uint32_t thread) {
            addBlockAlone(layout.block(lap, first + i), i, thread, baseOf(group));
          };
          if (machine_.shares(count, count * blockWork)) {
            machine_.workers->run(count, task);
          } else {
            for (uint32_t i = 0; i < count; ++i) task(i, 0);
          }
          progress.advance(count * blockWork);
        }
        continue;
      }
      for (uint64_t b = 0; b < blocks; ++b) {
        const BlockLayout::Block block = layout.block(lap, b);
        if (foldsWindows_) foldWindowShared(block, progress);
        for (int j = 0; j < digits; ++j) addBlockShared(layout, block, j, baseOf(group), progress);
      }
    }
  }

  // Every digit of one block on the calling thread, with the values and window of slot. Defined
  // outside the class, so that its code is laid in once for the threads and the caller.
  void addBlockAlone(const BlockLayout::Block& block, uint32_t slot, uint32_t thread,
                     uint32_t base);

  // The block's window folded, shared out over the threads.
  void foldWindowShared(const BlockLayout::Block& block, WorkProgress& progress) {
    int32_t* window = reinterpret_cast<int32_t*>(windows_.data());
    const Sections pieces(piecesOf(length_), windowUnits() / piecesOf(length_) + 1, machine_);
    WorkProgress::Part part(progress, windowUnits());
    WorkProgress pieceProgress(&part, pieces.items);
    runCounted(
        pieces, machine_,
        [&](uint32_t piece, uint32_t) {
          const uint64_t first = uint64_t{piece} * PIECE;
          foldWindow(window, block.windowStart, first, std::min(length_, first + PIECE));
        },
        1, pieceProgress);
  }

  // One digit of one block with each step shared out over the threads. The places are counted as
  // the block's share of them, blockOutputs.
  void addBlockShared(const BlockLayout& layout, const BlockLayout::Block& block, int j,
                      uint32_t base, WorkProgress& progress) {
    uint32_t* values = work_.data();
    const Sections pieces(piecesOf(length_), (GATHER_UNITS + MULTIPLY_UNITS) * PIECE, machine_);
    const uint64_t pieceLength = std::min<uint64_t>(PIECE, length_);
    runCounted(
        pieces, machine_,
        [&](uint32_t piece, uint32_t) {
          const uint64_t first = uint64_t{piece} * PIECE;
          gather(values, reinterpret_cast<const int32_t*>(windows_.data()), block.windowStart,
                 first, std::min(length_, first + PIECE), j);
        },
        GATHER_UNITS * pieceLength, progress);
    {
      WorkProgress::Part part(progress, 2 * transformUnits() + MULTIPLY_UNITS * length_);
      convolve(values, &part);
    }
    // The places in each lap of the cells apart, so that no two tasks of a section share a cell.
    const uint64_t size = sum_.size;
    WorkProgress::Part part(progress, ADD_UNITS * layout.blockOutputs);
    WorkProgress places(&part, block.end - block.first);
    for (uint64_t lapStart = block.first - block.first % size; lapStart < block.end;
         lapStart += size) {
      const uint64_t first = std::max(block.first, lapStart);
      const uint64_t end = std::min(block.end, lapStart + size);
      const Sections pieceSections(piecesOf(end - first), PIECE, machine_);
      runCounted(
          pieceSections, machine_,
          [&](uint32_t piece, uint32_t) {
            const uint64_t from = first + uint64_t{piece} * PIECE;
            addPlaces(values, block, from, std::min(end, from + PIECE), j, base);
          },
          PIECE, places);
    }
  }

  const OffsetSum& sum_;
  const ConvolutionShape& shape_;
  const Machine& machine_;
  const KernelExtent kernelExtent_;
  const bool folded_;
  const uint32_t count_;  // the values: the fold's or the source's
  const uint64_t length_;
  const uint64_t workers_;  // blocks at once, each with values of its own
  const bool foldsWindows_;
  const uint64_t laps_;
  DigitSplit split_;
  int worstDigits_ = 0;
  std::vector<Group> groups_;
  platform::ScratchBlock<uint32_t> fold_;
  platform::ScratchBlock<uint32_t> kernel_;
  platform::ScratchBlock<uint32_t> work_;
  platform::ScratchBlock<uint32_t> windows_;  // the blocks' windows, folded
  TransformPlan plan_;
  const uint32_t scale_;  // 2^64 over the length, in Montgomery form
};

void Convolution::addBlockAlone(const BlockLayout::Block& block, uint32_t slot, uint32_t thread,
                                uint32_t base) {
  uint32_t* values = work_.data() + uint64_t{slot} * length_;
  int32_t* window = foldsWindows_
                        ? reinterpret_cast<int32_t*>(windows_.data()) + uint64_t{slot} * length_
                        : nullptr;
  if (foldsWindows_) foldWindow(window, block.windowStart, 0, length_);
  for (int j = 0; j < split_.count; ++j) {
    gather(values, window, block.windowStart, 0, length_, j);
    convolveAlone(values, thread);
    addPlaces(values, block, block.first, block.end, j, base);
  }
}

}  // namespace

int addByConvolution(const OffsetSum& sum, const ConvolutionShape& shape,
                     const platform::Machine& machine, Checkpoint* checkpoint) {
  if (!shape.possible) return 0;
  Convolution convolution(sum, shape, machine);
  if (!convolution.obtained()) return 0;
  return convolution.run(checkpoint);
}
