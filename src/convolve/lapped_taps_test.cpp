#include "convolve/lapped_taps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "convolve/adder_test_support.h"

namespace {

struct TapsCase {
  const char* what;
  std::vector<int64_t> weights;  // at offsets 0, 3, 6, ...
  uint32_t plusOnes;
  uint32_t minusOnes;
};

const TapsCase TAPS_CASES[] = {
    {"no entries", {}, 0, 0},
    {"only +1s", {1, 1, 1}, 3, 0},
    {"only -1s", {-1, -1}, 0, 2},
    {"neither", {2, 0, 0x80000000, -3}, 0, 0},
    {"the kinds interleaved", {5, -1, 1, -1, 1, 0x80000000, -3, 1}, 3, 2},
    // Only the low 32 bits of a weight count: these are +1, -1, -1 and +1 modulo 2^32.
    {"weights that wrap to +1 and -1", {0x100000001, -0x100000001, 0xFFFFFFFF, 1}, 2, 2},
};

// The +1s come first, then the -1s, then the rest, each entry once with its start and weight.
TEST(TapsTest, OrdersTheEntriesByTheKindOfTheirWeight) {
  const uint32_t size = 50;
  for (const TapsCase& c : TAPS_CASES) {
    SCOPED_TRACE(c.what);
    std::vector<WeightedOffset> entries;
    std::vector<std::pair<uint32_t, uint32_t>> expected;  // start, weight
    for (uint32_t e = 0; e < c.weights.size(); ++e) {
      entries.push_back(WeightedOffset{3 * e, c.weights[e]});
      expected.emplace_back(size - 3 * e, static_cast<uint32_t>(c.weights[e]));
    }
    const Taps taps(entries.data(), static_cast<uint32_t>(entries.size()), size);
    ASSERT_EQ(taps.count, entries.size());
    EXPECT_EQ(taps.plusEnd, c.plusOnes);
    EXPECT_EQ(taps.minusEnd, c.plusOnes + c.minusOnes);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (uint32_t t = 0; t < taps.count; ++t) {
      const uint32_t weight = taps.taps[t].weight;
      if (t < taps.plusEnd) {
        EXPECT_EQ(weight, 1u) << "tap " << t;
      } else if (t < taps.minusEnd) {
        EXPECT_EQ(weight, UINT32_MAX) << "tap " << t;
      } else {
        EXPECT_TRUE(weight != 1u && weight != UINT32_MAX) << "tap " << t << ": " << weight;
      }
      got.emplace_back(taps.taps[t].start, weight);
    }
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
  }
}

// The fastest kernels the vector units allow: AVX2 where it is built in and allowed.
TEST(LappedTapKernelsTest, TheVectorUnitsPickTheTable) {
  EXPECT_EQ(&lappedTapKernels(platform::VectorUnits{}), &portableLappedTapKernels());
  EXPECT_EQ(&lappedTapKernels(platform::VectorUnits{true, false}), &portableLappedTapKernels());
  const LappedTapKernels* avx2 = avx2LappedTapKernels();
  EXPECT_EQ(&lappedTapKernels(platform::VectorUnits{true, true}),
            avx2 != nullptr ? avx2 : &portableLappedTapKernels());
}

// Each kernel table, by its name; AVX2 only where it is built in and the processor runs it.
struct KernelTable {
  const char* name;
  bool avx2;
};

void PrintTo(const KernelTable& table, std::ostream* out) { *out << table.name; }

class LappedTapsTest : public testing::TestWithParam<KernelTable> {
 protected:
  void SetUp() override {
    if (!GetParam().avx2) {
      kernels_ = &portableLappedTapKernels();
      return;
    }
    kernels_ = avx2LappedTapKernels();
    if (kernels_ == nullptr)
      GTEST_SKIP() << "the AVX2 lapped taps are not built for this processor";
    if (!platform::VectorUnits::ofProcessor().avx2) GTEST_SKIP() << "this processor has no AVX2";
  }

  const LappedTapKernels* kernels_ = nullptr;
};

// Cells [k, k + width) around the table's tile: tiles whole tiles, then extra cells (which may be
// negative).
struct Width {
  const char* what;
  int tiles;
  int extra;
};

const Width WIDTHS[] = {
    {"no cells", 0, 0},
    {"one cell", 0, 1},                   // one at a time
    {"a tile but one", 1, -1},            // 31 or 63 cells: no tile of the table's own
    {"one tile", 1, 0},                   // nothing after it
    {"a tile and one", 1, 1},             // the tile, then one cell at a time
    {"several tiles and a tail", 3, 37},  // after AVX2 tiles one portable tile and 5 cells
};

uint32_t widthOf(const Width& width, uint32_t tile) {
  return static_cast<uint32_t>(width.tiles * static_cast<int>(tile) + width.extra);
}

// Which of the entries' taps are added, first below end.
struct TapRange {
  const char* what;
  uint32_t entries;
  uint32_t first;
  uint32_t end;
};

const TapRange TAP_RANGES[] = {
    {"one tap", 1, 0, 1},
    {"the +1s, -1s and others of one round", 12, 0, 12},
    {"a whole round of 16", 16, 0, 16},
    {"a round and one more tap", 17, 0, 17},            // a second round of one
    {"rounds from the middle of the taps", 40, 3, 37},  // as a later group of entries takes
    {"none of the taps", 5, 2, 2},                      // the cells stay as they are
};

// A lapped fold of full 32-bit values (products wrap), random starting cells and entries of every
// kind of weight; expected is what the taps first below end lay into cells [k, kEnd) by the
// definition, the cells around them left alone.
struct TapJob {
  TapJob(const TapRange& range, uint32_t k, uint32_t kEnd) : size(kEnd + 9) {
    std::mt19937 random(kEnd * 31 + range.entries);
    std::vector<uint32_t> fold(size);
    for (uint32_t& value : fold) value = static_cast<uint32_t>(random());
    lapped = fold;
    lapped.insert(lapped.end(), fold.begin(), fold.end());
    entries = adder_test::randomEntries(random, range.entries, size, adder_test::WRAPPING_WEIGHTS);
    cells = adder_test::startingCells(random, size);
    taps = std::make_unique<Taps>(entries.data(), range.entries, size);

    std::vector<WeightedOffset> added;
    for (uint32_t t = range.first; t < range.end; ++t) {
      added.push_back(WeightedOffset{size - taps->taps[t].start, taps->taps[t].weight});
    }
    std::vector<uint32_t> all = cells;
    adder_test::layIn(all, added, fold.data(), size);
    expected = cells;
    std::copy(all.begin() + k, all.begin() + kEnd, expected.begin() + k);
  }

  uint32_t size;
  std::vector<uint32_t> lapped;
  std::vector<WeightedOffset> entries;
  std::vector<uint32_t> cells;
  std::unique_ptr<Taps> taps;
  std::vector<uint32_t> expected;
};

TEST_P(LappedTapsTest, AddLappedTapsLaysInEveryCellOfTheRange) {
  for (const Width& width : WIDTHS) {
    for (const TapRange& range : TAP_RANGES) {
      for (uint32_t k : {0u, 5u}) {
        const uint32_t kEnd = k + widthOf(width, kernels_->tile);
        SCOPED_TRACE(testing::Message() << width.what << ", " << range.what << ", from " << k);
        TapJob job(range, k, kEnd);
        addLappedTaps(job.cells.data(), k, kEnd, job.lapped.data(), *job.taps, range.first,
                      range.end, *kernels_);
        ASSERT_EQ(job.cells, job.expected);
      }
    }
  }
}

// addTiles lays in the whole tiles only, and says where they end.
TEST_P(LappedTapsTest, AddTilesStopsAfterTheLastWholeTile) {
  for (const Width& width : WIDTHS) {
    for (const TapRange& range : TAP_RANGES) {
      const uint32_t k = 5;
      const uint32_t kEnd = k + widthOf(width, kernels_->tile);
      SCOPED_TRACE(testing::Message() << width.what << ", " << range.what);
      TapJob job(range, k, kEnd);
      const uint32_t tilesEnd = k + (kEnd - k) / kernels_->tile * kernels_->tile;
      std::copy(job.cells.begin() + tilesEnd, job.cells.end(), job.expected.begin() + tilesEnd);
      EXPECT_EQ(kernels_->addTiles(job.cells.data(), k, kEnd, job.lapped.data(), *job.taps,
                                   range.first, range.end),
                tilesEnd);
      ASSERT_EQ(job.cells, job.expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTable, LappedTapsTest,
                         testing::Values(KernelTable{"portable", false}, KernelTable{"AVX2", true}),
                         [](const testing::TestParamInfo<KernelTable>& table) {
                           return std::string(table.param.name);
                         });

}  // namespace
