#include "convolve/circular_convolution.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
constexpr uint32_t PRIME = FIRST_TRANSFORM_FIELD.prime();
// A residue r stands for the integer in -(p-1)/2..(p-1)/2 that it is congruent to.
constexpr uint64_t LIMIT = (PRIME - 1u) / 2u;

// The transform may use this many times the cells' own memory.
constexpr uint64_t SCRATCH_PER_CELL_BYTES = 8 * sizeof(uint32_t);

// Laps of the source whose sum of 16-bit samples a signed 32-bit word holds exactly.
constexpr uint64_t EXACT_LAPS = 65536;

// Shared transforms shorter than this many values a thread keep the threads waiting on each other
// more than they work.
constexpr uint64_t SHARED_VALUES_PER_THREAD = uint64_t{1} << 15;

// What the threads lose to starting and ending a section together, in cell additions: some tens of
// microseconds.
constexpr uint64_t SECTION_COST = uint64_t{1} << 21;

// Transforms for a block a task: at most this long, so that a task stays a few milliseconds.
constexpr int LONGEST_APART_LOG = 20;

// Units of work (machine.h) a place of a block costs: its digit put in the window, its product
// with the kernel's transform, and its sum added into a cell.
constexpr uint64_t GATHER_UNITS = 1;
constexpr uint64_t MULTIPLY_UNITS = 4;
constexpr uint64_t ADD_UNITS = 1;

int64_t wrappedWeight(int64_t weight) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(weight)));
}

// The residue of v, for v from -2^31 to 2^31 - 1: p is above 2^30, so two steps at the most.
uint32_t residueOf(int64_t v) {
  if (v < 0) v += PRIME;
  if (v < 0) v += PRIME;
  if (v >= PRIME) v -= PRIME;
  if (v >= PRIME) v -= PRIME;
  return static_cast<uint32_t>(v);
}

// Whether a * b + c * d stays within limit, without overflowing.
bool sumWithin(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t limit) {
  if (a != 0 && b > limit / a) return false;
  if (c != 0 && d > limit / c) return false;
  return a * b <= limit - c * d;
}

// Whether every sum of the weights times values from least to most (least at most 0, most at
// least 0) lies within one prime's range: the largest takes the positive weights at the most and
// the negative ones at the least, the smallest the other way round.
bool rangeWithin(const KernelExtent& kernel, int64_t least, int64_t most) {
  uint64_t up = static_cast<uint64_t>(std::max<int64_t>(most, 0));
  uint64_t down = static_cast<uint64_t>(-std::min<int64_t>(least, 0));
  return sumWithin(kernel.positive, up, kernel.negative, down, LIMIT) &&
         sumWithin(kernel.negative, up, kernel.positive, down, LIMIT);
}

// How the values are split: count digits of bits bits each, digit j being bits j * bits up of the
// value's 32-bit word; the last one keeps the value's sign and all bits above it when signedTop,
// else every digit lies in 0..2^bits - 1 and together they give the value modulo 2^32 (a digit
// from bit 32 up would add nothing to a cell).
struct DigitSplit {
  int count = 0;  // 0: the values cannot be split finely enough
  int bits = 0;
  bool signedTop = true;
};

// The fewest digits whose convolutions each stay in one prime's range, for values from least to
// most.
DigitSplit digitSplit(const KernelExtent& kernel, int64_t least, int64_t most) {
  if (rangeWithin(kernel, least, most)) return DigitSplit{1, 0, true};
  int bits = 0;
  while (bits < 31 && rangeWithin(kernel, 0, (int64_t{1} << (bits + 1)) - 1)) ++bits;
  if (bits == 0) return DigitSplit{};
  for (int count = 2;; ++count) {
    const int shift = (count - 1) * bits;
    if (shift >= 32) return DigitSplit{count - 1, bits, false};
    if (rangeWithin(kernel, least >> shift, most >> shift)) return DigitSplit{count, bits, true};
  }
}

// The values' extremes that a source of sampleCount samples could give on size cells.
void worstExtremes(uint32_t sampleCount, uint32_t size, int64_t* least, int64_t* most) {
  const uint64_t laps = sampleCount > size ? (uint64_t{sampleCount} - 1) / size + 1 : 1;
  if (laps > EXACT_LAPS) {
    // The fold wraps modulo 2^32: any signed 32-bit word.
    *least = INT32_MIN;
    *most = INT32_MAX;
  } else {
    *least = -32768 * static_cast<int64_t>(laps);
    *most = 32767 * static_cast<int64_t>(laps);
  }
}

enum class BlockKind {
  WHOLE,  // the whole circle in one transform of its own length
  LINE,   // the whole line in one transform
  SAVED,  // windows of the transform's length, each giving its last places (overlap-save)
};

// The blocks of a group of the kernel: its places of y in blocks of blockOutputs, cut where they
// pass size so that a block's places go to cells of their own.
struct Layout {
  int log = 0;
  uint64_t length = 0;
  ConvolutionMode mode = ConvolutionMode::CIRCLE;
  BlockKind kind = BlockKind::SAVED;
  uint32_t span = 0;          // of the group's kernel
  uint64_t outputs = 0;       // places of y
  uint64_t blockOutputs = 0;  // of a block
  uint64_t size = 0;

  uint64_t lapOutputs(int lap) const {
    uint64_t first = std::min(outputs, size);
    return lap == 0 ? first : outputs - first;
  }
  uint64_t lapBlocks(int lap) const {
    uint64_t places = lapOutputs(lap);
    return places == 0 ? 0 : (places - 1) / blockOutputs + 1;
  }
  uint64_t blocks() const { return kind == BlockKind::SAVED ? lapBlocks(0) + lapBlocks(1) : 1; }

  // Block b of lap's blocks: the window's first place and the places of y it gives.
  struct Block {
    int64_t windowStart;
    uint64_t first;
    uint64_t end;
  };
  Block block(int lap, uint64_t b) const {
    if (kind != BlockKind::SAVED) return Block{0, 0, outputs};
    uint64_t lapStart = lap == 0 ? 0 : size;
    uint64_t first = lapStart + b * blockOutputs;
    uint64_t end = std::min(lapStart + lapOutputs(lap), first + blockOutputs);
    return Block{static_cast<int64_t>(first) - (span - 1), first, end};
  }
};

// The layout of a group of span for values of count places over size cells with transforms of
// 2^log, or one of length 0 where they cannot be had.
Layout layoutFor(ConvolutionMode mode, int log, uint32_t span, uint32_t count, uint32_t size) {
  Layout layout;
  layout.log = log;
  layout.length = uint64_t{1} << log;
  layout.mode = mode;
  layout.span = span;
  layout.size = size;
  layout.outputs = mode == ConvolutionMode::CIRCLE ? size : uint64_t{span} + count - 1;
  if (mode == ConvolutionMode::CIRCLE && layout.length == size) {
    layout.kind = BlockKind::WHOLE;
    layout.blockOutputs = size;
  } else if (mode == ConvolutionMode::LINE && layout.length >= layout.outputs) {
    layout.kind = BlockKind::LINE;
    layout.blockOutputs = layout.outputs;
  } else if (layout.length >= span) {
    layout.kind = BlockKind::SAVED;
    layout.blockOutputs = layout.length - span + 1;
  } else {
    layout.length = 0;
  }
  return layout;
}

// What a shape costs to run, in cell additions: each transform's stages, the windows and the
// products, the fold, and the memory brought in.
uint64_t transformCost(int log, bool avx2) {
  // Measured on x86-64: a value through one stage of the AVX2 transforms costs about 1.5 cell
  // additions of the runs' vector loops, of the portable ones about 8.
  return (uint64_t{1} << log) * static_cast<uint64_t>(log) * (avx2 ? 3 : 16) / 2;
}

bool avx2Transforms(const Machine& machine) {
  return machine.vectors.avx2 && avx2TransformKernels() != nullptr;
}

// A group of the kernel: its places start..start + span - 1 (offsets less the kernel's first,
// around the circle).
struct Group {
  uint32_t start;
  uint32_t span;  // 0: no entry falls in it
};

}  // namespace

KernelExtent kernelExtent(const WeightedOffset* entries, uint32_t entryCount, uint32_t size) {
  KernelExtent kernel;
  kernel.entryCount = entryCount;
  if (entryCount == 0) return kernel;
  uint32_t least = entries[0].offset;
  uint32_t most = entries[0].offset;
  bool rising = true;
  for (uint32_t e = 0; e < entryCount; ++e) {
    least = std::min(least, entries[e].offset);
    most = std::max(most, entries[e].offset);
    if (e > 0 && entries[e].offset < entries[e - 1].offset) rising = false;
    int64_t w = wrappedWeight(entries[e].weight);
    if (w > 0) kernel.positive += static_cast<uint64_t>(w);
    if (w < 0) kernel.negative += static_cast<uint64_t>(-w);
    kernel.weightSquares += static_cast<double>(w) * static_cast<double>(w);
  }
  kernel.first = least;
  kernel.span = most - least + 1;
  if (!rising) return kernel;
  // Offsets in order (as merged plans hold them): the kernel starts past the widest gap between
  // two of them around the circle, so that a window of offsets across the end stays short.
  uint64_t widest = uint64_t{least} + size - most;  // from the last round to the first
  for (uint32_t e = 1; e < entryCount; ++e) {
    const uint64_t gap = entries[e].offset - entries[e - 1].offset;
    if (gap > widest) {
      widest = gap;
      kernel.first = entries[e].offset;
      kernel.span = static_cast<uint32_t>(size - gap + 1);
    }
  }
  return kernel;
}

namespace {

// Calls consider(shape, wall) for every shape that a convolution of the job could take: each mode,
// each transform length up to 2^maxLog, the blocks apart or each transform shared, and a kernel
// longer than half the longest transform in groups; wall is the shape's cost over the threads it
// keeps busy.
template <typename Consider>
void forEachShape(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size,
                  const Machine& machine, int maxLog, const Consider& consider) {
  if (kernel.entryCount == 0 || sampleCount == 0 || size == 0) return;
  int64_t least = 0;
  int64_t most = 0;
  worstExtremes(sampleCount, size, &least, &most);
  const DigitSplit split = digitSplit(kernel, least, most);
  if (split.count == 0) return;

  const bool folded = sampleCount > size;
  const uint32_t count = folded ? size : sampleCount;
  const uint64_t threads = machine.threads();
  const bool avx2 = avx2Transforms(machine);
  const uint64_t digits = static_cast<uint64_t>(split.count);
  const uint64_t allowance = SCRATCH_PER_CELL_BYTES * size;

  auto shapeOf = [&](ConvolutionMode mode, int log, uint32_t groups, uint32_t groupSpan,
                     bool apart) {
    const Layout layout = layoutFor(mode, log, groupSpan, count, size);
    if (layout.length == 0) return;
    if (apart && (layout.kind != BlockKind::SAVED || log > LONGEST_APART_LOG)) return;
    const uint64_t blocks = layout.blocks();
    const uint64_t length = layout.length;
    const uint64_t scratch =
        (folded ? uint64_t{size} * 4 : 0) + length * 4 * (1 + (apart ? threads : 1));
    if (scratch > allowance) return;
    const uint64_t transform = transformCost(log, avx2);
    const uint64_t perBlock = digits * (2 * transform + 3 * length);
    const uint64_t perGroup = transform + length + blocks * perBlock;
    ConvolutionShape shape;
    shape.possible = true;
    shape.log = log;
    shape.digits = split.count;
    shape.mode = mode;
    shape.blocksApart = apart;
    shape.groups = groups;
    shape.groupSpan = groupSpan;
    shape.blocks = blocks;
    shape.scratchBytes = scratch;
    shape.cost = groups * perGroup + kernel.entryCount + (folded ? 2 * uint64_t{sampleCount} : 0) +
                 count + scratch * platform::FRESH_UNITS_PER_BYTE * ADDITIONS_PER_UNIT / 2;
    const uint64_t parallel =
        apart ? std::min(threads, blocks)
              : std::clamp<uint64_t>(length / SHARED_VALUES_PER_THREAD, 1, threads);
    // Each section that wakes the threads costs them a while together: a shared block takes about
    // seven a digit (its window, two transforms of two passes, the product, its places).
    uint64_t sections = groups;  // the kernels' transforms
    if (threads > 1) {
      sections += apart ? groups * blocks * perBlock / ADDITIONS_PER_UNIT /
                              (platform::SECTION_WORK * threads)
                        : groups * blocks * digits * 7;
    }
    consider(shape, shape.cost / parallel + sections * SECTION_COST);
  };

  int minLog = 0;
  while ((uint64_t{1} << minLog) < kernel.span) ++minLog;
  std::vector<ConvolutionMode> modes;
  if (folded || uint64_t{kernel.span} + count - 1 > size) modes.push_back(ConvolutionMode::CIRCLE);
  if (!folded) modes.push_back(ConvolutionMode::LINE);
  for (ConvolutionMode mode : modes) {
    for (int log = minLog; log <= maxLog; ++log) {
      for (bool apart : {false, true}) shapeOf(mode, log, 1, kernel.span, apart);
    }
    // A kernel too long for the longest transform, or nearly as long, in groups of half its length.
    const uint32_t half = uint32_t{1} << std::max(maxLog - 1, 0);
    if (kernel.span > half) {
      const uint32_t groups = (kernel.span - 1) / half + 1;
      for (bool apart : {false, true}) shapeOf(mode, maxLog, groups, half, apart);
    }
  }
}

}  // namespace

ConvolutionShape convolutionShape(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size,
                                  const platform::Machine& machine, int maxLog) {
  ConvolutionShape best;
  uint64_t bestWall = UINT64_MAX;
  forEachShape(kernel, sampleCount, size, machine, maxLog,
               [&](const ConvolutionShape& shape, uint64_t wall) {
                 if (wall >= bestWall) return;
                 bestWall = wall;
                 best = shape;
               });
  return best;
}

std::vector<ConvolutionShape> everyConvolutionShape(const KernelExtent& kernel,
                                                    uint32_t sampleCount, uint32_t size,
                                                    const platform::Machine& machine, int maxLog) {
  std::vector<ConvolutionShape> shapes;
  forEachShape(kernel, sampleCount, size, machine, maxLog,
               [&](const ConvolutionShape& shape, uint64_t) { shapes.push_back(shape); });
  return shapes;
}

namespace {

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
        workers_(shape.blocksApart ? machine.threads() : 1),
        fold_(folded_ ? sum.size : 0),
        kernel_(length_),
        work_(length_ * workers_),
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
    return (!folded_ || fold_.obtained()) && kernel_.obtained() && work_.obtained() &&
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
  Layout layoutOf(const Group& group) const {
    return layoutFor(shape_.mode, shape_.log, group.span, count_, sum_.size);
  }

  uint64_t transformUnits() const { return length_ * static_cast<uint64_t>(shape_.log + 2); }
  uint64_t digitUnits(const Layout& layout) const {
    return 2 * transformUnits() + (GATHER_UNITS + MULTIPLY_UNITS) * length_ +
           ADD_UNITS * layout.blockOutputs;
  }
  // The fold, with its memory, which comes in as it is written.
  uint64_t foldUnits() const {
    if (!folded_) return 0;
    return uint64_t{sum_.sampleCount} / ADDITIONS_PER_UNIT +
           uint64_t{sum_.size} * sizeof(uint32_t) * platform::FRESH_UNITS_PER_BYTE + 1;
  }
  // The values' extremes and squares, where they may allow fewer digits.
  uint64_t statisticsUnits() const { return worstDigits_ > 1 ? count_ / ADDITIONS_PER_UNIT : 0; }

  uint64_t totalUnits(int digits) const {
    uint64_t units = length_ * (1 + workers_) * sizeof(uint32_t) * platform::FRESH_UNITS_PER_BYTE +
                     foldUnits() + statisticsUnits();
    for (const Group& group : groups_) {
      if (group.span == 0) continue;
      const Layout layout = layoutOf(group);
      units += transformUnits() + length_ + sum_.entryCount;
      units += layout.blocks() * static_cast<uint64_t>(digits) * digitUnits(layout);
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
    if (folded_) {
      const SourceFold fold(sum_, machine_);
      WorkProgress::Part part(progress, foldUnits());
      fold.run(fold_.data(), &part);
    }
    if (worstDigits_ == 1) return;
    const Sections pieces(piecesOf(count_), PIECE / ADDITIONS_PER_UNIT, machine_);
    std::vector<PieceStatistics> statistics(pieces.items);
    const int32_t* fold = reinterpret_cast<const int32_t*>(fold_.data());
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

  // Places first..end of the window from start on, as residues of digit j, into out.
  void gather(uint32_t* out, int64_t start, uint64_t first, uint64_t end, int j) const {
    const int32_t* fold = reinterpret_cast<const int32_t*>(fold_.data());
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

  // The product of values with the kernel's transform, ready for the inverse to give the plain
  // convolution: the first product divides by 2^32, the second by 2^32 and the length and puts the
  // 2^64 back.
  void multiply(uint32_t* values, uint64_t first, uint64_t end) const {
    plan_.kernels().multiplyPointwise(values + first, kernel_.data() + first,
                                      static_cast<uint32_t>(end - first), scale_,
                                      scale_ * FIELD.words().inverse, FIELD.words());
  }

  // y's places first..end of block (digit j's share) into the cells, from the transform's places
  // i = t - windowStart.
  void addPlaces(const uint32_t* values, const Layout::Block& block, uint64_t first, uint64_t end,
                 int j, uint32_t base) const {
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
    const Layout layout = layoutOf(group);
    const uint64_t digitWork = digitUnits(layout);
    const int digits = split_.count;
    for (int lap = 0; lap < 2; ++lap) {
      const uint64_t blocks =
          layout.kind == BlockKind::SAVED ? layout.lapBlocks(lap) : (lap == 0 ? 1 : 0);
      if (blocks == 0) continue;
      if (shape_.blocksApart) {
        // A block a task: each block's places lie in one lap, and the blocks of one lap go to
        // cells of their own.
        const Sections sections(static_cast<uint32_t>(blocks),
                                static_cast<uint64_t>(digits) * digitWork, machine_);
        runCounted(
            sections, machine_,
            [&](uint32_t b, uint32_t thread) {
              uint32_t* values = work_.data() + uint64_t{thread} * length_;
              const Layout::Block block = layout.block(lap, b);
              for (int j = 0; j < digits; ++j) {
                gather(values, block.windowStart, 0, length_, j);
                plan_.forwardAlone(values, thread);
                multiply(values, 0, length_);
                plan_.inverseAlone(values, thread);
                addPlaces(values, block, block.first, block.end, j, baseOf(group));
              }
            },
            static_cast<uint64_t>(digits) * digitWork, progress);
        continue;
      }
      for (uint64_t b = 0; b < blocks; ++b) {
        const Layout::Block block = layout.block(lap, b);
        for (int j = 0; j < digits; ++j) addBlockShared(layout, block, j, baseOf(group), progress);
      }
    }
  }

  // One digit of one block with each step shared out over the threads. The places are counted as
  // the block's share of them, blockOutputs.
  void addBlockShared(const Layout& layout, const Layout::Block& block, int j, uint32_t base,
                      WorkProgress& progress) {
    uint32_t* values = work_.data();
    const Sections pieces(piecesOf(length_), (GATHER_UNITS + MULTIPLY_UNITS) * PIECE, machine_);
    const uint64_t pieceLength = std::min<uint64_t>(PIECE, length_);
    runCounted(
        pieces, machine_,
        [&](uint32_t piece, uint32_t) {
          const uint64_t first = uint64_t{piece} * PIECE;
          gather(values, block.windowStart, first, std::min(length_, first + PIECE), j);
        },
        GATHER_UNITS * pieceLength, progress);
    {
      WorkProgress::Part part(progress, transformUnits());
      plan_.forward(values, &part);
    }
    runCounted(
        pieces, machine_,
        [&](uint32_t piece, uint32_t) {
          const uint64_t first = uint64_t{piece} * PIECE;
          multiply(values, first, std::min(length_, first + PIECE));
        },
        MULTIPLY_UNITS * pieceLength, progress);
    {
      WorkProgress::Part part(progress, transformUnits());
      plan_.inverse(values, &part);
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
  const uint64_t workers_;  // threads with a block of values of their own
  DigitSplit split_;
  int worstDigits_ = 0;
  std::vector<Group> groups_;
  platform::ScratchBlock<uint32_t> fold_;
  platform::ScratchBlock<uint32_t> kernel_;
  platform::ScratchBlock<uint32_t> work_;
  TransformPlan plan_;
  const uint32_t scale_;  // 2^64 over the length, in Montgomery form
};

}  // namespace

int addByConvolution(const OffsetSum& sum, const ConvolutionShape& shape,
                     const platform::Machine& machine, Checkpoint* checkpoint) {
  if (!shape.possible) return 0;
  Convolution convolution(sum, shape, machine);
  if (!convolution.obtained()) return 0;
  return convolution.run(checkpoint);
}
