#include "convolve/convolution_shape.h"

#include <algorithm>
#include <vector>

#include "convolve/convolution_blocks.h"
#include "convolve/runs.h"
#include "convolve/transform_kernels.h"
#include "platform/fresh_memory.h"
#include "platform/parallel_sections.h"

namespace {

using platform::ADDITIONS_PER_UNIT;
using platform::Machine;

// The transform may use this many times the cells' own memory.
constexpr uint64_t SCRATCH_PER_CELL_BYTES = 8 * sizeof(uint32_t);

// The longest plain convolution of a whole loop whose memory a convolution may take.
constexpr int WHOLE_LOOP_LOG = 26;

// Shared transforms shorter than this many values a thread keep the threads waiting on each other
// more than they work.
constexpr uint64_t SHARED_VALUES_PER_THREAD = uint64_t{1} << 15;

// What the threads lose to starting and ending a section together, in cell additions: some tens of
// microseconds.
constexpr uint64_t SECTION_COST = uint64_t{1} << 21;

// Transforms for a block a task: at most this long, so that a task stays a few milliseconds.
constexpr int LONGEST_APART_LOG = 20;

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

}  // namespace

KernelExtent kernelExtent(const WeightedOffset* entries, uint32_t entryCount, uint32_t size) {
  KernelExtent kernel;
  kernel.entryCount = entryCount;
  if (entryCount == 0) return kernel;
  uint32_t least = entries[0].offset;
  uint32_t most = entries[0].offset;
  bool rising = true;
  // The kernel's weight at an offset is the sum of its entries' weights there, and the squares
  // are of those sums: entries of one offset come together where the offsets rise.
  double atOffset = 0;
  for (uint32_t e = 0; e < entryCount; ++e) {
    least = std::min(least, entries[e].offset);
    most = std::max(most, entries[e].offset);
    if (e > 0 && entries[e].offset < entries[e - 1].offset) rising = false;
    int64_t w = wrappedWeight(entries[e].weight);
    if (w > 0) kernel.positive += static_cast<uint64_t>(w);
    if (w < 0) kernel.negative += static_cast<uint64_t>(-w);
    if (e > 0 && entries[e].offset != entries[e - 1].offset) {
      kernel.weightSquares += atOffset * atOffset;
      atOffset = 0;
    }
    atOffset += static_cast<double>(w);
  }
  kernel.weightSquares += atOffset * atOffset;
  kernel.first = least;
  kernel.span = most - least + 1;
  if (!rising) {
    // Entries of one offset may lie apart: no sum of squares is larger than the weights' whole
    // magnitude squared.
    const double magnitude = static_cast<double>(kernel.positive + kernel.negative);
    kernel.weightSquares = std::max(kernel.weightSquares, magnitude * magnitude);
    return kernel;
  }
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

uint64_t convolutionAllowance(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size) {
  const uint64_t cells = size;
  const uint64_t cellBytes = cells * sizeof(uint32_t);
  uint64_t plain = cells;
  if ((cells & (cells - 1)) != 0) {
    plain = 1;
    while (plain < cells + std::min<uint64_t>(sampleCount, cells) - 1) plain *= 2;
  }
  const uint64_t whole =
      plain <= (uint64_t{1} << WHOLE_LOOP_LOG) ? 2 * plain * sizeof(uint32_t) + cellBytes : 0;
  // A source no longer than the loop lays its sums on the arc of span + sampleCount - 1 cells from
  // the kernel's first offset; a folded one reaches every cell.
  const uint64_t reached = sampleCount > size
                               ? cells
                               : std::min<uint64_t>(cells, uint64_t{kernel.span} + sampleCount - 1);
  const uint64_t beside =
      runsScratchBytes(kernel.entryCount, sampleCount, size) + (cells - reached) * sizeof(uint32_t);
  return std::min(SCRATCH_PER_CELL_BYTES * cells, std::max(whole, beside));
}

namespace {

// Calls consider(shape, wall) for every shape that a convolution of the job could take: each mode,
// each transform length up to 2^maxLog, the blocks apart or each transform shared, and a kernel
// longer than half the longest transform in groups; wall is the shape's cost over the threads it
// keeps busy.
template <typename Consider>
void forEachShape(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size,
                  const Machine& machine, int maxLog, MemoryBound bound, SourceValues values,
                  const Consider& consider) {
  if (kernel.entryCount == 0 || sampleCount == 0 || size == 0) return;
  int64_t least = 0;
  int64_t most = 0;
  worstExtremes(sampleCount, size, &least, &most);
  const DigitSplit split = digitSplit(kernel, least, most);
  if (split.count == 0) return;

  const bool folded = sampleCount > size;
  // A fold that comes with the source is neither made nor kept here, and no window is folded.
  const bool makesFold = folded && values == SourceValues::SAMPLES;
  const uint32_t count = folded ? size : sampleCount;
  const uint64_t threads = machine.threads();
  const bool avx2 = avx2Transforms(machine);
  const uint64_t digits = static_cast<uint64_t>(split.count);
  const uint64_t allowance = bound == MemoryBound::JOB
                                 ? convolutionAllowance(kernel, sampleCount, size)
                                 : SCRATCH_PER_CELL_BYTES * size;

  auto shapeOf = [&](ConvolutionMode mode, int log, uint32_t groups, uint32_t groupSpan, bool apart,
                     bool foldsWindows) {
    const BlockLayout layout = blockLayout(mode, log, groupSpan, count, size);
    if (layout.length == 0) return;
    if (apart && (layout.kind != BlockKind::SAVED || log > LONGEST_APART_LOG)) return;
    const uint64_t blocks = layout.blocks();
    const uint64_t length = layout.length;
    // The blocks in flight at once: a section of them apart, else one.
    const uint64_t inFlight = apart ? std::min(threads, blocks) : 1;
    // Folding windows reads a lap of the source for every place of every window: where the windows
    // hold no more than twice the cells, about what the fold reads.
    const uint64_t windowValues = groups * blocks * length;
    if (foldsWindows && windowValues > 2 * uint64_t{size}) return;
    const uint64_t scratch = (makesFold && !foldsWindows ? uint64_t{size} * 4 : 0) +
                             length * 4 * (1 + inFlight * (foldsWindows ? 2 : 1));
    if (scratch > allowance) return;
    const uint64_t foldCost = !makesFold ? 0
                              : foldsWindows
                                  ? windowValues * ((uint64_t{sampleCount} - 1) / size + 1)
                                  : 2 * uint64_t{sampleCount};
    const uint64_t transform = transformCost(log, avx2);
    const uint64_t perBlock = digits * (2 * transform + 3 * length);
    const uint64_t perGroup = transform + length + blocks * perBlock;
    ConvolutionShape shape;
    shape.possible = true;
    shape.log = log;
    shape.digits = split.count;
    shape.mode = mode;
    shape.blocksApart = apart;
    shape.foldsWindows = foldsWindows;
    shape.groups = groups;
    shape.groupSpan = groupSpan;
    shape.blocks = blocks;
    shape.scratchBytes = scratch;
    shape.cost = groups * perGroup + kernel.entryCount + foldCost + count +
                 scratch * platform::FRESH_UNITS_PER_BYTE * ADDITIONS_PER_UNIT / 2;
    const uint64_t parallel =
        apart ? std::min(threads, blocks)
              : std::clamp<uint64_t>(length / SHARED_VALUES_PER_THREAD, 1, threads);
    // Each section that wakes the threads costs them a while together: apart, a section takes a
    // block a thread; a shared block takes about five a digit (its window, the column pass of
    // each transform, the rows' pass of both with the product between them, its places).
    uint64_t sections = groups;  // the kernels' transforms
    if (threads > 1) {
      sections += apart ? groups * ((blocks - 1) / inFlight + 1) : groups * blocks * digits * 5;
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
      for (bool apart : {false, true}) {
        shapeOf(mode, log, 1, kernel.span, apart, false);
        if (makesFold) shapeOf(mode, log, 1, kernel.span, apart, true);
      }
    }
    // A kernel too long for the longest transform, or nearly as long, in groups of half its length.
    const uint32_t half = uint32_t{1} << std::max(maxLog - 1, 0);
    if (kernel.span > half) {
      const uint32_t groups = (kernel.span - 1) / half + 1;
      for (bool apart : {false, true}) shapeOf(mode, maxLog, groups, half, apart, false);
    }
  }
}

}  // namespace

ConvolutionShape convolutionShape(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size,
                                  const platform::Machine& machine, int maxLog, MemoryBound bound,
                                  SourceValues values) {
  ConvolutionShape best;
  uint64_t bestWall = UINT64_MAX;
  forEachShape(kernel, sampleCount, size, machine, maxLog, bound, values,
               [&](const ConvolutionShape& shape, uint64_t wall) {
                 if (wall >= bestWall) return;
                 bestWall = wall;
                 best = shape;
               });
  return best;
}

std::vector<ConvolutionShape> everyConvolutionShape(const KernelExtent& kernel,
                                                    uint32_t sampleCount, uint32_t size,
                                                    const platform::Machine& machine, int maxLog,
                                                    MemoryBound bound, SourceValues values) {
  std::vector<ConvolutionShape> shapes;
  forEachShape(kernel, sampleCount, size, machine, maxLog, bound, values,
               [&](const ConvolutionShape& shape, uint64_t) { shapes.push_back(shape); });
  return shapes;
}
