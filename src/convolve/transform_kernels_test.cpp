#include "convolve/transform_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "convolve/number_theoretic_transform.h"

namespace {

const PrimeField* const FIELDS[] = {&FIRST_TRANSFORM_FIELD, &SECOND_TRANSFORM_FIELD};

// Plain modular arithmetic in 64 bits, for residues and 32-bit words below 2^32.
uint64_t multiplyModulo(uint64_t a, uint64_t b, uint64_t p) { return a % p * (b % p) % p; }

uint64_t powerModulo(uint64_t base, uint64_t exponent, uint64_t p) {
  uint64_t result = 1;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1u) result = multiplyModulo(result, base, p);
    base = multiplyModulo(base, base, p);
  }
  return result;
}

// 2^-32 modulo p, by Fermat.
uint64_t inverseOfR(uint64_t p) { return powerModulo((uint64_t{1} << 32) % p, p - 2, p); }

// a * w / 2^32 modulo p for any 32-bit a, from the 64-bit product.
TEST(MontgomeryProductTest, IsTheProductOverTwoToThe32ModuloThePrime) {
  std::mt19937 random(3);
  for (const PrimeField* field : FIELDS) {
    const uint32_t p = field->prime();
    const FieldWords words = field->words();
    ASSERT_EQ(p * words.inverse, 1u);  // the inverse modulo 2^32 that companions are made with
    const uint64_t rInverse = inverseOfR(p);
    std::vector<uint32_t> as = {0, 1, 2, p - 1, p, p + 1, 0x80000000u, UINT32_MAX};
    std::vector<uint32_t> ws = {0, 1, 2, p - 2, p - 1};
    for (int i = 0; i < 200; ++i) {
      as.push_back(static_cast<uint32_t>(random()));
      ws.push_back(static_cast<uint32_t>(random() % p));
    }
    for (uint32_t a : as) {
      for (uint32_t w : ws) {
        const uint64_t expected = multiplyModulo(uint64_t{a} * w % p, rInverse, p);
        ASSERT_EQ(montgomeryProduct(a, w, w * words.inverse, p), expected)
            << "p " << p << ", a " << a << ", w " << w;
      }
    }
  }
}

// The stage twiddles of 2^log values as transform_kernels.h lays them out: entry h + j holds w^j
// in Montgomery form, w of order 2h (or its inverse), with its companion.
struct Twiddles {
  Twiddles(const PrimeField& field, int log, bool inverse)
      : roots(size_t{1} << log, 0), companions(size_t{1} << log, 0) {
    for (int stageLog = 1; stageLog <= log; ++stageLog) {
      const size_t half = size_t{1} << (stageLog - 1);
      const uint32_t root = field.rootOfUnity(stageLog, inverse);
      roots[half] = field.toMontgomery(1);
      for (size_t j = 1; j < half; ++j) roots[half + j] = field.multiply(roots[half + j - 1], root);
    }
    for (size_t i = 0; i < roots.size(); ++i) companions[i] = roots[i] * field.words().inverse;
  }
  StageTwiddles stages() const { return StageTwiddles{roots.data(), companions.data()}; }

  std::vector<uint32_t> roots;
  std::vector<uint32_t> companions;
};

// The transform by its definition: X[k] = the sum of x[i] w^(i k) modulo p, w the forward root of
// order 2^log as a plain residue.
std::vector<uint32_t> plainTransform(const std::vector<uint32_t>& x, int log,
                                     const PrimeField& field) {
  const uint64_t p = field.prime();
  const uint64_t w = field.multiply(field.rootOfUnity(log, false), 1);
  std::vector<uint32_t> transform(x.size());
  for (size_t k = 0; k < x.size(); ++k) {
    const uint64_t step = powerModulo(w, k, p);
    uint64_t sum = 0;
    uint64_t power = 1;
    for (size_t i = 0; i < x.size(); ++i) {
      sum = (sum + multiplyModulo(x[i], power, p)) % p;
      power = multiplyModulo(power, step, p);
    }
    transform[k] = static_cast<uint32_t>(sum);
  }
  return transform;
}

std::vector<uint32_t> randomResidues(std::mt19937& random, size_t count, uint32_t p) {
  std::vector<uint32_t> values(count);
  for (uint32_t& value : values) value = static_cast<uint32_t>(random() % p);
  values[0] = p - 1;  // the largest residue
  if (count > 1) values[1] = 0;
  return values;
}

uint32_t bitReversed(size_t value, int bits) {
  uint32_t result = 0;
  for (int b = 0; b < bits; ++b)
    result |= static_cast<uint32_t>((value >> b) & 1u) << (bits - 1 - b);
  return result;
}

// Each kernel table; AVX2 only where it is built in and the processor runs it.
struct KernelSet {
  const char* name;
  bool avx2;
};

void PrintTo(const KernelSet& set, std::ostream* out) { *out << set.name; }

class TransformKernelsTest : public testing::TestWithParam<KernelSet> {
 protected:
  void SetUp() override {
    if (!GetParam().avx2) {
      table_ = &portableTransformKernels();
      return;
    }
    table_ = avx2TransformKernels();
    if (table_ == nullptr) GTEST_SKIP() << "the AVX2 transform is not built for this processor";
    if (!platform::VectorUnits::ofProcessor().avx2) GTEST_SKIP() << "this processor has no AVX2";
    vectors_ = platform::VectorUnits::ofProcessor();
  }

  // The table that a plan with rows of 2^rowLog values takes, as number_theoretic_transform.cpp
  // finds it: the parameter's own, from its shortest row on.
  const TransformKernels& kernelsFor(int rowLog) {
    const TransformKernels& kernels = transformKernels(vectors_, rowLog);
    EXPECT_EQ(&kernels, table_) << "rows of 2^" << rowLog;
    return kernels;
  }
  const TransformKernels& kernels() { return kernelsFor(table_->minimumRowLog); }

  const TransformKernels* table_ = nullptr;
  platform::VectorUnits vectors_;
};

// The forward transform leaves the values of the transform (in the table's own order); the
// inverse takes them back, times the length.
TEST_P(TransformKernelsTest, RowInverseUndoesRowForwardTimesTheLength) {
  std::mt19937 random(7);
  for (const PrimeField* field : FIELDS) {
    const uint32_t p = field->prime();
    for (int log : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
      if (log < table_->minimumRowLog) continue;
      SCOPED_TRACE(testing::Message() << "p " << p << ", log " << log);
      const TransformKernels& k = kernelsFor(log);
      const Twiddles forward(*field, log, false);
      const Twiddles inverse(*field, log, true);
      const std::vector<uint32_t> values = randomResidues(random, size_t{1} << log, p);
      std::vector<uint32_t> round = values;
      k.rowForward(round.data(), log, forward.stages(), field->words());
      if (log <= 8) {
        std::vector<uint32_t> transform = round;
        std::vector<uint32_t> expected = plainTransform(values, log, *field);
        std::sort(transform.begin(), transform.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(transform, expected);
      }
      k.rowInverse(round.data(), log, inverse.stages(), field->words());
      for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(round[i], (uint64_t{values[i]} << log) % p) << "i " << i;
      }
    }
  }
}

// A block of rows rowStride values apart, the columns from firstColumn on transformed.
struct ColumnBlock {
  const char* what;
  int log;
  uint32_t rowStride;
  uint32_t firstColumn;
};

const ColumnBlock COLUMN_BLOCKS[] = {
    {"one stage", 1, 24, 0},
    {"one radix-4 step", 2, 24, 0},
    {"an odd number of stages, the first alone", 3, 40, 8},
    {"the second half of a block of 32 columns", 4, 32, 16},
    {"columns that start off the vectors' alignment", 5, 40, 3},
    {"even stages", 6, 17, 1},
    {"the rows of a four-step plan", 9, 48, 32},
};

// Forward, each column's transform in bit-reversed order of the rows; inverse, back times the
// length; the other columns untouched.
TEST_P(TransformKernelsTest, ColumnsTransformEachColumnOfTheBlock) {
  std::mt19937 random(13);
  const TransformKernels& k = kernels();
  for (const PrimeField* field : FIELDS) {
    const uint32_t p = field->prime();
    for (const ColumnBlock& c : COLUMN_BLOCKS) {
      SCOPED_TRACE(testing::Message() << "p " << p << ", " << c.what);
      const size_t rows = size_t{1} << c.log;
      const Twiddles forward(*field, c.log, false);
      const Twiddles inverse(*field, c.log, true);
      const std::vector<uint32_t> block = randomResidues(random, rows * c.rowStride, p);
      std::vector<uint32_t> round = block;
      k.columnsForward(round.data() + c.firstColumn, c.rowStride, c.log, forward.stages(),
                       field->words());
      for (uint32_t column = 0; column < c.rowStride; ++column) {
        std::vector<uint32_t> values(rows);
        std::vector<uint32_t> got(rows);
        for (size_t r = 0; r < rows; ++r) {
          values[r] = block[r * c.rowStride + column];
          got[r] = round[r * c.rowStride + column];
        }
        if (column < c.firstColumn || column >= c.firstColumn + COLUMN_WIDTH) {
          ASSERT_EQ(got, values) << "column " << column << " is not one of the block's";
        } else if (c.log <= 6) {
          const std::vector<uint32_t> transform = plainTransform(values, c.log, *field);
          for (size_t r = 0; r < rows; ++r) {
            ASSERT_EQ(got[bitReversed(r, c.log)], transform[r])
                << "column " << column << ", k " << r;
          }
        }
      }
      k.columnsInverse(round.data() + c.firstColumn, c.rowStride, c.log, inverse.stages(),
                       field->words());
      for (size_t i = 0; i < block.size(); ++i) {
        const uint32_t column = static_cast<uint32_t>(i % c.rowStride);
        const bool inside = column >= c.firstColumn && column < c.firstColumn + COLUMN_WIDTH;
        ASSERT_EQ(round[i], inside ? (uint64_t{block[i]} << c.log) % p : block[i]) << "i " << i;
      }
    }
  }
}

// Counts around the vectors' eight lanes.
TEST_P(TransformKernelsTest, MultiplyPointwiseIsAMontgomeryProductAPlace) {
  std::mt19937 random(17);
  const TransformKernels& k = kernels();
  for (const PrimeField* field : FIELDS) {
    const uint32_t p = field->prime();
    const FieldWords words = field->words();
    for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 43u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "p " << p << ", count " << count);
      const std::vector<uint32_t> values = randomResidues(random, count + 1, p);
      std::vector<uint32_t> other = randomResidues(random, count + 1, p);
      if (count > 0) other[count - 1] = p - 1;  // the largest residue
      std::vector<uint32_t> expected = values;
      for (uint32_t i = 0; i < count; ++i) {
        expected[i] = montgomeryProduct(values[i], other[i], other[i] * words.inverse, p);
      }
      std::vector<uint32_t> got = values;
      k.multiplyPointwise(got.data(), other.data(), count, words);
      ASSERT_EQ(got, expected);  // the place past count too
    }
  }
}

// values[c] times first times root^c: the factors stepped one Montgomery product at a time from
// first, which is the field's 1 for the powers alone.
TEST_P(TransformKernelsTest, MultiplyByPowersTakesEachPlaceTimesItsPowerOfTheRoot) {
  std::mt19937 random(19);
  const TransformKernels& k = kernels();
  for (const PrimeField* field : FIELDS) {
    const uint32_t p = field->prime();
    const FieldWords words = field->words();
    const uint32_t one = field->toMontgomery(1);
    const uint32_t roots[] = {one, field->rootOfUnity(10, false), field->rootOfUnity(3, true),
                              static_cast<uint32_t>(random() % p)};
    const uint32_t firsts[] = {one, p - 1, static_cast<uint32_t>(random() % p)};
    for (uint32_t root : roots) {
      for (uint32_t first : firsts) {
        // Shorter than the vector kernel's round of 64 places, one round, a round and a piece,
        // nearly two rounds, and a row's length.
        for (uint32_t count : {8u, 16u, 24u, 40u, 56u, 64u, 72u, 120u, 1024u}) {
          SCOPED_TRACE(testing::Message() << "p " << p << ", root " << root << ", first " << first
                                          << ", count " << count);
          const std::vector<uint32_t> values = randomResidues(random, count + 8, p);
          std::vector<uint32_t> expected = values;
          uint32_t factor = first;
          for (uint32_t c = 0; c < count; ++c) {
            expected[c] = montgomeryProduct(values[c], factor, factor * words.inverse, p);
            factor = montgomeryProduct(factor, root, root * words.inverse, p);
          }
          std::vector<uint32_t> got = values;
          k.multiplyByPowers(got.data(), count, root, first, words);
          ASSERT_EQ(got, expected);  // the places past count too
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTable, TransformKernelsTest,
                         testing::Values(KernelSet{"portable", false}, KernelSet{"AVX2", true}),
                         [](const testing::TestParamInfo<KernelSet>& set) {
                           return std::string(set.param.name);
                         });

}  // namespace
