#include "convolve/sample_taps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "convolve/adder_test_support.h"

namespace {

// The fastest kernels the vector units allow: AVX2 where it is built in and allowed.
TEST(SampleTapKernelsTest, TheVectorUnitsPickTheTable) {
  EXPECT_EQ(&sampleTapKernels(platform::VectorUnits{}), &portableSampleTapKernels());
  EXPECT_EQ(&sampleTapKernels(platform::VectorUnits{true, false}), &portableSampleTapKernels());
  const SampleTapKernels* avx2 = avx2SampleTapKernels();
  EXPECT_EQ(&sampleTapKernels(platform::VectorUnits{true, true}),
            avx2 != nullptr ? avx2 : &portableSampleTapKernels());
}

// Each kernel table, by its name; AVX2 only where it is built in and the processor runs it.
struct KernelTable {
  const char* name;
  bool avx2;
};

void PrintTo(const KernelTable& table, std::ostream* out) { *out << table.name; }

class SampleTapsTest : public testing::TestWithParam<KernelTable> {
 protected:
  void SetUp() override {
    if (!GetParam().avx2) {
      kernels_ = &portableSampleTapKernels();
      return;
    }
    kernels_ = avx2SampleTapKernels();
    if (kernels_ == nullptr)
      GTEST_SKIP() << "the AVX2 sample taps are not built for this processor";
    if (!platform::VectorUnits::ofProcessor().avx2) GTEST_SKIP() << "this processor has no AVX2";
  }

  const SampleTapKernels* kernels_ = nullptr;
};

// A piece of whole tiles of the table's own and extra cells (which may be negative), under taps
// of each kind in turn: the +1s, the -1s, then others whose products wrap.
struct TapsCase {
  const char* what;
  int tiles;
  int extra;
  uint32_t plusOnes;
  uint32_t minusOnes;
  uint32_t others;
};

const TapsCase CASES[] = {
    {"no cells", 0, 0, 2, 1, 1},
    {"no taps", 2, 3, 0, 0, 0},
    {"one cell", 0, 1, 1, 1, 1},                            // a cell at a time
    {"a tile but one", 1, -1, 3, 0, 0},                     // no tile of the table's own
    {"one tile, every kind", 1, 0, 2, 3, 4},                //
    {"a tile and one, only others", 1, 1, 0, 0, 5},         // the tile, then one cell at a time
    {"rounds of taps over several tiles", 3, 37, 9, 7, 4},  // 20 taps: a round of 16 and one of 4
    {"only -1s over many rounds", 2, 0, 0, 40, 0},
};

TEST_P(SampleTapsTest, AddSampleTapsLaysInEveryCellOfThePiece) {
  for (const TapsCase& c : CASES) {
    SCOPED_TRACE(c.what);
    const uint32_t count =
        static_cast<uint32_t>(c.tiles * static_cast<int>(kernels_->tile) + c.extra);
    std::mt19937 random(count * 131 + c.plusOnes * 7 + c.minusOnes * 3 + c.others);
    const std::vector<int16_t> samples = adder_test::randomSamples(random, 4 * count + 500);
    std::vector<SampleTap> taps;
    auto addTaps = [&](uint32_t n, auto weightOf) {
      for (uint32_t t = 0; t < n; ++t) {
        taps.push_back(SampleTap{samples.data() + random() % (3 * count + 500), weightOf()});
      }
    };
    const std::vector<int64_t>& weights = adder_test::WRAPPING_WEIGHTS;
    addTaps(c.plusOnes, [] { return 1u; });
    addTaps(c.minusOnes, [] { return UINT32_MAX; });
    addTaps(c.others, [&] {
      uint32_t w = 1;
      while (w == 1 || w == UINT32_MAX)
        w = static_cast<uint32_t>(weights[random() % weights.size()]);
      return w;
    });
    // A cell beside the piece on either side, which must stay as it is.
    const std::vector<uint32_t> start = adder_test::startingCells(random, count + 2);
    std::vector<uint32_t> expected = start;
    for (const SampleTap& tap : taps) {
      for (uint32_t i = 0; i < count; ++i) {
        expected[1 + i] += tap.weight * static_cast<uint32_t>(int32_t{tap.values[i]});
      }
    }
    std::vector<uint32_t> cells = start;
    const SampleTaps all{taps.data(), static_cast<uint32_t>(taps.size()), c.plusOnes,
                         c.plusOnes + c.minusOnes};
    addSampleTaps(cells.data() + 1, count, all, *kernels_);
    ASSERT_EQ(cells, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTable, SampleTapsTest,
                         testing::Values(KernelTable{"portable", false}, KernelTable{"AVX2", true}),
                         [](const testing::TestParamInfo<KernelTable>& table) {
                           return std::string(table.param.name);
                         });

}  // namespace
