#include "convolve/exact_adder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convolve/adder_test_support.h"
#include "support/machine_dispatch.h"

namespace {

struct AdderCase {
  const char* what;
  uint32_t size;
  uint32_t sampleCount;
  int16_t constant;  // every sample this value; 0: random full-range samples
  std::vector<WeightedOffset> entries;
  uint32_t copies;         // each of entries this many times over
  uint32_t randomEntries;  // more entries at random offsets, of weight +1 or -1
  int primes;              // primes a transform of one field per prime needed (for the record)
  int primesUsed;          // and with the fold seen; the sums' range is what the rows reach
};

const AdderCase CASES[] = {
    {"no entries", 100, 50, 0, {}, 1, 0, 0, 0},
    {"no samples", 100, 0, 0, {{3, 1}}, 1, 0, 0, 0},
    {"size 1, one offset twice", 1, 5, 0, {{0, 3}, {0, -1}}, 1, 0, 1, 1},
    {"prime size, shorter source", 7, 3, 0, {}, 1, 20, 1, 1},
    {"a power of two is its own transform length", 4096, 20000, 0, {}, 1, 100, 1, 1},
    {"four steps, many laps", 20000, 50000, 0, {}, 1, 300, 1, 1},
    // Sums of -2 * 10^10 and more, which wrap: the exact integers need two primes.
    {"wrapping sums", 3, 20000, -32768, {{0, 40}, {1, 30}, {2, 30}}, 1, 0, 2, 2},
    // The total weight allows sums past one prime; the fold's squares show that none comes near.
    {"one prime after all", 4, 2000, 0, {{0, 125}, {1, 125}, {2, 125}, {3, 125}}, 1, 0, 2, 1},
    // Sums of more laps than a 32-bit word adds up exactly leave the fold's squares unknown.
    {"more laps than the fold's words hold exactly", 1, 70000, 0, {{0, 1}}, 1, 0, 2, 2},
    // Copies of one offset: every sum is 100 times 400 laps of 32767, 1.3 * 10^9, past one prime,
    // though the copies' squares (100, not 100^2) times the fold's would let one prime do.
    {"one offset a hundred times over", 2, 800, 32767, {{0, 1}}, 100, 0, 2, 2},
    // 1025 cells need 4096 places, and two primes more than 8 times the cells' memory.
    {"two primes past the memory allowance", 1025, 1025, 0, {{0, 40000}}, 1, 0, 0, 0},
    {"sums past two primes", 100, 150, 0, {{5, int64_t{1} << 45}, {7, -3}}, 1, 0, 0, 0},
};

// Every way, asked for by name or picked by cost, gives every cell of the definition; the
// transform reports the primes it worked with, and gives way to the runs where it is refused.
TEST(ExactAdderTest, EveryMethodLaysInEveryCellEveryWay) {
  for (const AdderCase& c : CASES) {
    std::mt19937 random(c.size * 31u + c.sampleCount);
    std::vector<WeightedOffset> entries;
    for (uint32_t copy = 0; copy < c.copies; ++copy) {
      entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    }
    for (const WeightedOffset& entry :
         adder_test::randomEntries(random, c.randomEntries, c.size, {1, -1})) {
      entries.push_back(entry);
    }
    const std::vector<int16_t> samples = c.constant != 0
                                             ? std::vector<int16_t>(c.sampleCount, c.constant)
                                             : adder_test::randomSamples(random, c.sampleCount);
    const std::vector<uint32_t> start = adder_test::startingCells(random, c.size);
    std::vector<uint32_t> expected = start;
    adder_test::layIn(expected, entries, samples.data(), c.sampleCount);

    // A source longer than the loop also comes folded, without its samples: every way must then
    // read the fold alone.
    std::vector<uint32_t> fold(c.size);
    for (uint32_t i = 0; i < c.sampleCount; ++i) {
      fold[i % c.size] += static_cast<uint32_t>(int32_t{samples[i]});
    }
    const bool canFold = c.sampleCount > c.size;

    for (const test_support::Dispatch& d : test_support::DISPATCHES) {
      test_support::DispatchedMachine dispatched(d);
      for (int given = 0; given <= (canFold ? 1 : 0); ++given) {
        for (AddMethod method : {AddMethod::CHEAPEST, AddMethod::RUNS, AddMethod::CONVOLUTION}) {
          SCOPED_TRACE(testing::Message() << c.what << ", method " << static_cast<int>(method)
                                          << ", " << d.what << (given ? ", folded" : ""));
          std::vector<uint32_t> cells = start;
          OffsetSum sum = adder_test::sumOf(entries, samples, cells);
          if (given) {
            sum.samples = nullptr;
            sum.fold = fold.data();
          }
          const AdditionPlan plan = planAddition(sum, dispatched.machine, method);
          const AdditionDone done = addOffsets(sum, plan, dispatched.machine);
          ASSERT_EQ(cells, expected);

          if (method == AddMethod::RUNS) {
            EXPECT_EQ(plan.method, AddMethod::RUNS);
            EXPECT_EQ(done.method, AddMethod::RUNS);
            EXPECT_EQ(done.digits, 0);
            continue;
          }
          // The transform, where it was used, says with how many digits; where it was refused the
          // runs did the work.
          if (method == AddMethod::CONVOLUTION) {
            EXPECT_EQ(plan.method, AddMethod::CONVOLUTION);
          }
          if (!plan.shape.possible) {
            EXPECT_EQ(done.method, AddMethod::RUNS);
          }
          EXPECT_EQ(done.method == AddMethod::CONVOLUTION, done.digits > 0);
        }
      }
    }
  }
}

// The transform is picked only where it is possible, and then by cost: never for one entry, and
// for thousands of entries over a long loop.
TEST(ExactAdderTest, CheapestMethodTakesTheTransformOnlyWhereItPays) {
  struct MethodCase {
    const char* what;
    bool possible;
    uint32_t entryCount;
    AddMethod expected;
  };
  const MethodCase cases[] = {
      {"thousands of entries, but the transform is not possible", false, 4000, AddMethod::RUNS},
      {"one entry", true, 1, AddMethod::RUNS},
      {"thousands of entries", true, 4000, AddMethod::CONVOLUTION},
  };
  const uint32_t size = 1u << 16;
  for (const MethodCase& c : cases) {
    // A transform of 2^16 values, its cost that of three transforms of AVX2 kernels.
    ConvolutionShape shape;
    shape.possible = c.possible;
    shape.log = 16;
    shape.digits = 1;
    shape.cost = 3 * 3 * (uint64_t{1} << 16) * 16 / 2 + size;
    EXPECT_EQ(cheapestMethod(shape, c.entryCount, size, size), c.expected) << c.what;
  }
}

}  // namespace
