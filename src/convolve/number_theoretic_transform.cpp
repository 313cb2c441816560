#include "convolve/number_theoretic_transform.h"

#include <cstddef>
#include <cstring>

uint32_t PrimeField::power(uint32_t base, uint64_t exponent) const {
  uint64_t result = 1;
  uint64_t square = base % prime_;
  while (exponent > 0) {
    if (exponent & 1u) result = result * square % prime_;
    square = square * square % prime_;
    exponent >>= 1;
  }
  return static_cast<uint32_t>(result);
}

uint32_t PrimeField::rootOfUnity(int log, bool inverse) const {
  uint32_t root = power(generator_, (prime_ - 1u) >> log);
  if (inverse) root = power(root, prime_ - 2u);  // Fermat: root^(p-2) = 1/root
  return toMontgomery(root);
}

namespace {

// The tables of a plan, in the order they lie in its block.
enum Table { ROWS_FORWARD, ROWS_INVERSE, COLUMNS_FORWARD, COLUMNS_INVERSE };

uint32_t bitReversed(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1u) << (bits - 1 - b);
  return result;
}

uint64_t tableEntries(int rowLog, int columnLog) {
  return 4 * (uint64_t{1} << columnLog) + 6 * (uint64_t{1} << rowLog);
}

// Rows as long as fit in half of a core's first-level cache (2^12 values), with one row stage more
// than column stages where that allows: the columns then come 64 at a time in a block of the same
// size as 32 would take with twice the rows, so that each of a group's rows, a page of its own
// where rows are 4 KiB and longer, gives the group twice the bytes for each time it is fetched.
// Longer transforms have the smaller half of log in the columns.
constexpr int LONGEST_ROW_LOG = 12;

int rowLogOf(int log) {
  if (log < TransformPlan::FOUR_STEP_LOG) return 0;
  return log - (log / 2 - 1) <= LONGEST_ROW_LOG ? log / 2 - 1 : log / 2;
}

// The columns a task takes at once: as many as keep its block within 256 KiB (a core's share of
// the second-level cache), from COLUMN_WIDTH to 64. Wider blocks read more of each row's cache
// lines together, which the strided gathering needs.
uint32_t groupWidthOf(int rowLog) {
  uint32_t width = (uint32_t{1} << 16) >> rowLog;
  return width < COLUMN_WIDTH ? COLUMN_WIDTH : width > 64 ? 64 : width;
}

// rows rows of width values from rows sourceStride apart to rows targetStride apart. The widest
// groups' copies have their length known here, so that they are a few vector moves each and not a
// call of the library's copy for each row.
void copyRows(uint32_t* target, uint64_t targetStride, const uint32_t* source,
              uint64_t sourceStride, uint64_t rows, uint32_t width) {
  constexpr uint32_t WIDEST = 64;
  if (width == WIDEST) {
    for (uint64_t r = 0; r < rows; ++r) {
      std::memcpy(target + r * targetStride, source + r * sourceStride, WIDEST * sizeof(uint32_t));
    }
    return;
  }
  for (uint64_t r = 0; r < rows; ++r) {
    std::memcpy(target + r * targetStride, source + r * sourceStride, width * sizeof(uint32_t));
  }
}

}  // namespace

TransformPlan::TransformPlan(int log, const PrimeField& field, const platform::Machine& machine)
    : rowLog_(rowLogOf(log)),
      columnLog_(log - rowLogOf(log)),
      field_(field),
      words_(field.words()),
      one_(field.toMontgomery(1)),
      machine_(machine),
      kernels_(&transformKernels(machine.vectors, columnLog_)),
      tables_(tableEntries(rowLog_, columnLog_)),
      columnBlocks_(rowLog_ == 0 ? 0
                                 : uint64_t{machine.threads()} * groupWidthOf(rowLog_)
                                       << static_cast<uint64_t>(rowLog_)) {
  if (!obtained()) return;
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t rows = uint64_t{1} << rowLog_;
  uint32_t* t = tables_.data();
  fillStageTwiddles(columnLog_, false, t, t + columns);
  fillStageTwiddles(columnLog_, true, t + 2 * columns, t + 3 * columns);
  t += 4 * columns;
  fillStageTwiddles(rowLog_, false, t, t + rows);
  fillStageTwiddles(rowLog_, true, t + 2 * rows, t + 3 * rows);
  t += 4 * rows;
  // Row r holds the column transforms' frequency k = r bit-reversed; its twiddles are the powers
  // of w^k for the transform's root w.
  for (int inverse = 0; inverse < 2; ++inverse) {
    uint32_t* roots = t + static_cast<uint64_t>(inverse) * rows;
    uint32_t root = field.rootOfUnity(log, inverse == 1);
    uint32_t power = field.toMontgomery(1);
    for (uint32_t k = 0; k < rows; ++k) {
      roots[bitReversed(k, rowLog_)] = power;
      power = field.multiply(power, root);
    }
  }
}

bool TransformPlan::obtained() const {
  return tables_.obtained() && (rowLog_ == 0 || columnBlocks_.obtained());
}

void TransformPlan::fillStageTwiddles(int log, bool inverse, uint32_t* roots,
                                      uint32_t* companions) const {
  roots[0] = 0;
  for (int stageLog = 1; stageLog <= log; ++stageLog) {
    uint32_t half = uint32_t{1} << (stageLog - 1);
    uint32_t root = field_.rootOfUnity(stageLog, inverse);
    roots[half] = field_.toMontgomery(1);
    for (uint32_t j = 1; j < half; ++j)
      roots[half + j] = field_.multiply(roots[half + j - 1], root);
  }
  uint32_t entries = uint32_t{1} << log;
  for (uint32_t i = 0; i < entries; ++i) companions[i] = roots[i] * words_.inverse;
}

StageTwiddles TransformPlan::twiddles(int which) const {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t rows = uint64_t{1} << rowLog_;
  const uint32_t* t = tables_.data();
  switch (which) {
    case ROWS_FORWARD:
      return StageTwiddles{t, t + columns};
    case ROWS_INVERSE:
      return StageTwiddles{t + 2 * columns, t + 3 * columns};
    case COLUMNS_FORWARD:
      return StageTwiddles{t + 4 * columns, t + 4 * columns + rows};
    default:
      return StageTwiddles{t + 4 * columns + 2 * rows, t + 4 * columns + 3 * rows};
  }
}

const uint32_t* TransformPlan::rowRoots(bool inverse) const {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t rows = uint64_t{1} << rowLog_;
  const uint32_t* t = tables_.data();
  return t + 4 * columns + (inverse ? 5 : 4) * rows;
}

platform::Sections TransformPlan::columnSections() const {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t rows = uint64_t{1} << rowLog_;
  const uint32_t width = groupWidthOf(rowLog_);
  return platform::Sections(static_cast<uint32_t>(columns / width),
                            rows * width * static_cast<uint64_t>(rowLog_ + 2), machine_);
}

// A convolved row goes through two transforms and the product, which costs about as much as four
// of its stages.
platform::Sections TransformPlan::rowSections(bool convolved) const {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t rows = uint64_t{1} << rowLog_;
  const uint64_t transform = static_cast<uint64_t>(columnLog_ + 2);
  return platform::Sections(static_cast<uint32_t>(rows),
                            columns * (convolved ? 2 * transform + 4 : transform), machine_);
}

uint64_t TransformPlan::checkpoints() const {
  if (rowLog_ == 0) return 1;
  return columnSections().count() + rowSections(false).count();
}

uint64_t TransformPlan::convolveCheckpoints() const {
  if (rowLog_ == 0) return 1;
  return 2 * columnSections().count() + rowSections(true).count();
}

void TransformPlan::transformColumns(uint32_t* values, bool inverse, uint32_t group,
                                     uint32_t thread) {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t rows = uint64_t{1} << rowLog_;
  const StageTwiddles stages = twiddles(inverse ? COLUMNS_INVERSE : COLUMNS_FORWARD);
  auto transform = inverse ? kernels_->columnsInverse : kernels_->columnsForward;
  const uint32_t width = groupWidthOf(rowLog_);
  uint32_t* block = columnBlocks_.data() + (uint64_t{thread} * width << rowLog_);
  uint32_t* first = values + uint64_t{group} * width;
  copyRows(block, width, first, columns, rows, width);
  for (uint32_t c = 0; c < width; c += COLUMN_WIDTH) {
    transform(block + c, width, rowLog_, stages, words_);
  }
  copyRows(first, columns, block, width, rows, width);
}

void TransformPlan::transformRow(uint32_t* values, bool inverse, uint32_t r, uint32_t scale) const {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const StageTwiddles stages = twiddles(inverse ? ROWS_INVERSE : ROWS_FORWARD);
  const TransformKernels& k = *kernels_;
  uint32_t* row = values + uint64_t{r} * columns;
  uint32_t count = static_cast<uint32_t>(columns);
  if (inverse) {
    k.rowInverse(row, columnLog_, stages, words_);
    // A row of a matrix takes its twiddle factors and the scale in one product; one row alone
    // takes the scale as the powers of 1, or place by place where it is shorter than the powers'
    // eight.
    if (rowLog_ > 0) {
      k.multiplyByPowers(row, count, rowRoots(true)[r], scale, words_);
    } else if (scale != one_ && count >= 8) {
      k.multiplyByPowers(row, count, one_, scale, words_);
    } else if (scale != one_) {
      for (uint32_t c = 0; c < count; ++c) {
        row[c] = montgomeryProduct(row[c], scale, scale * words_.inverse, words_.prime);
      }
    }
  } else {
    if (rowLog_ > 0) k.multiplyByPowers(row, count, rowRoots(false)[r], one_, words_);
    k.rowForward(row, columnLog_, stages, words_);
  }
}

void TransformPlan::convolveRow(uint32_t* values, const Product& product, uint32_t r) const {
  const uint64_t columns = uint64_t{1} << columnLog_;
  const uint64_t first = uint64_t{r} * columns;
  transformRow(values, false, r, one_);
  kernels_->multiplyPointwise(values + first, product.kernel + first,
                              static_cast<uint32_t>(columns), words_);
  transformRow(values, true, r, product.scale);
}

void TransformPlan::passColumns(uint32_t* values, bool inverse, Checkpoint* checkpoint,
                                uint64_t& done, uint64_t total) {
  columnSections().run(
      machine_,
      [&](uint32_t group, uint32_t thread) { transformColumns(values, inverse, group, thread); },
      [&] { reachCheckpoint(checkpoint, ++done, total); });
}

void TransformPlan::passRows(uint32_t* values, bool inverse, Checkpoint* checkpoint, uint64_t& done,
                             uint64_t total) {
  rowSections(false).run(
      machine_, [&](uint32_t r, uint32_t) { transformRow(values, inverse, r, one_); },
      [&] { reachCheckpoint(checkpoint, ++done, total); });
}

void TransformPlan::passConvolvedRows(uint32_t* values, const Product& product,
                                      Checkpoint* checkpoint, uint64_t& done, uint64_t total) {
  rowSections(true).run(
      machine_, [&](uint32_t r, uint32_t) { convolveRow(values, product, r); },
      [&] { reachCheckpoint(checkpoint, ++done, total); });
}

void TransformPlan::forward(uint32_t* values, Checkpoint* checkpoint) {
  uint64_t done = 0;
  const uint64_t total = checkpoints();
  if (rowLog_ > 0) passColumns(values, false, checkpoint, done, total);
  passRows(values, false, checkpoint, done, total);
}

void TransformPlan::inverse(uint32_t* values, Checkpoint* checkpoint) {
  uint64_t done = 0;
  const uint64_t total = checkpoints();
  passRows(values, true, checkpoint, done, total);
  if (rowLog_ > 0) passColumns(values, true, checkpoint, done, total);
}

void TransformPlan::convolve(uint32_t* values, const uint32_t* kernel, uint32_t scale,
                             Checkpoint* checkpoint) {
  uint64_t done = 0;
  const uint64_t total = convolveCheckpoints();
  const Product product{kernel, scale};
  if (rowLog_ > 0) passColumns(values, false, checkpoint, done, total);
  passConvolvedRows(values, product, checkpoint, done, total);
  if (rowLog_ > 0) passColumns(values, true, checkpoint, done, total);
}

void TransformPlan::convolveAlone(uint32_t* values, const uint32_t* kernel, uint32_t scale,
                                  uint32_t thread) {
  const uint32_t rows = uint32_t{1} << rowLog_;
  const uint32_t groups = rowLog_ == 0 ? 0 : (uint32_t{1} << columnLog_) / groupWidthOf(rowLog_);
  const Product product{kernel, scale};
  for (uint32_t group = 0; group < groups; ++group) {
    transformColumns(values, false, group, thread);
  }
  for (uint32_t r = 0; r < rows; ++r) convolveRow(values, product, r);
  for (uint32_t group = 0; group < groups; ++group) {
    transformColumns(values, true, group, thread);
  }
}
