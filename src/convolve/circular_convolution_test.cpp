#include "convolve/circular_convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/machine_dispatch.h"

namespace {

// What a job lays in, with a plain loop: every sample from every offset, weight times.
std::vector<uint32_t> plainSums(const std::vector<WeightedOffset>& entries,
                                const std::vector<int16_t>& samples, std::vector<uint32_t> cells) {
  const uint64_t size = cells.size();
  for (const WeightedOffset& e : entries) {
    const uint32_t weight = static_cast<uint32_t>(e.weight);
    for (size_t j = 0; j < samples.size(); ++j) {
      cells[(e.offset + j) % size] += weight * static_cast<uint32_t>(int32_t{samples[j]});
    }
  }
  return cells;
}

// RANDOM taps come in no order; the others in rising order, as a merged plan holds them.
enum class Taps { RANDOM, SPACED, WINDOW, NARROW, ACROSS_THE_END, ONE, ENDS };

struct JobCase {
  const char* what;
  uint32_t size;
  uint32_t sampleCount;
  int16_t constant;  // every sample this value; 0: random full-range samples
  uint32_t entryCount;
  Taps taps;
  int64_t weight;  // every entry's weight, by turns of sign when negative; 0: random small ones
  int maxLog;      // the longest transform: short ones give many blocks and groups
};

const JobCase JOB_CASES[] = {
    // A source longer than the loop: its fold around the circle.
    {"folded, random taps", 1000, 5000, 0, 60, Taps::RANDOM, 0, 11},
    {"folded, a window of taps, many blocks", 3000, 7000, 0, 200, Taps::WINDOW, -1, 11},
    {"folded, a window across the end", 3000, 7000, 0, 200, Taps::ACROSS_THE_END, 0, 11},
    // Windows that hold about the cells' values once: each folded as its block takes it.
    {"folded, a narrow window, each block's window folded", 3000, 7000, 0, 60, Taps::NARROW, -1,
     10},
    {"folded, taps past half the longest transform: groups", 3000, 7000, 0, 50, Taps::RANDOM, 0, 9},
    {"folded power of two: the whole circle in one transform", 2048, 9000, 0, 40, Taps::RANDOM, 0,
     12},
    // A source shorter than the loop: along a line, and around the circle where it reaches round.
    {"a line, a window of taps", 5000, 700, 0, 300, Taps::WINDOW, 0, 11},
    {"a line, a window across the end", 5000, 700, 0, 300, Taps::ACROSS_THE_END, 0, 11},
    {"a line round the circle", 2000, 1500, 0, 40, Taps::RANDOM, 0, 12},
    {"a line, taps at both ends", 3001, 1500, 0, 2, Taps::ENDS, 1, 10},
    {"a line in groups", 6000, 300, 0, 80, Taps::RANDOM, 0, 8},
    {"evenly spaced taps of alternate signs", 4096, 3000, 0, 64, Taps::SPACED, -1, 12},
    // Sums past one prime's range, split into digits.
    {"two digits", 700, 3000, 32767, 3, Taps::RANDOM, 20000, 11},
    {"three digits", 2, 60000, -32768, 1, Taps::ONE, 40000, 4},
    {"a fold that wraps modulo 2^32", 1, 200000, -32768, 1, Taps::ONE, 3, 4},
    {"one digit after all, by the squares", 9600, 40000, 0, 300, Taps::RANDOM, 7, 14},
    {"size 1", 1, 5, 0, 1, Taps::ONE, -2, 3},
    {"one sample", 50, 1, 0, 7, Taps::RANDOM, 0, 6},
};

std::vector<WeightedOffset> entriesFor(const JobCase& c, std::mt19937& random) {
  std::vector<WeightedOffset> entries;
  const uint32_t window = std::max<uint32_t>(1, c.size / (c.taps == Taps::NARROW ? 12 : 5));
  // A window of a fifth of the loop, within it or across its end.
  const uint32_t windowStart = c.taps == Taps::ACROSS_THE_END ? c.size - window / 2 : c.size / 3;
  for (uint32_t e = 0; e < c.entryCount; ++e) {
    uint32_t offset = 0;
    switch (c.taps) {
      case Taps::RANDOM:
        offset = static_cast<uint32_t>(random() % c.size);
        break;
      case Taps::SPACED:
        offset = static_cast<uint32_t>(uint64_t{e} * c.size / c.entryCount);
        break;
      case Taps::WINDOW:
      case Taps::NARROW:
      case Taps::ACROSS_THE_END:
        offset = (windowStart + static_cast<uint32_t>(random() % window)) % c.size;
        break;
      case Taps::ONE:
        offset = c.size / 3;
        break;
      case Taps::ENDS:
        offset = e == 0 ? 0 : c.size - 1;
        break;
    }
    int64_t weight = c.weight;
    if (weight == 0) weight = static_cast<int64_t>(random() % 7) - 3;
    if (weight < 0 && c.weight != 0) weight = e % 2 == 0 ? -weight : weight;
    if (weight == 0) weight = 1;
    entries.push_back(WeightedOffset{offset, weight});
  }
  if (c.taps != Taps::RANDOM) {
    std::sort(entries.begin(), entries.end(),
              [](const WeightedOffset& a, const WeightedOffset& b) { return a.offset < b.offset; });
  }
  return entries;
}

// Keeps every report of a computation's progress.
class ProgressRecord final : public Checkpoint {
 public:
  void reached(uint64_t done, uint64_t total) override { reports.emplace_back(done, total); }
  std::vector<std::pair<uint64_t, uint64_t>> reports;
};

// Every shape the choice weighs gives every cell of the plain loop, with every kernel set, alone
// and with threads, and reports its progress up to the whole of its work.
TEST(ConvolutionTest, EveryShapeAgreesWithThePlainSums) {
  for (const JobCase& c : JOB_CASES) {
    std::mt19937 random(c.size * 31u + c.sampleCount);
    std::vector<int16_t> samples(c.sampleCount, c.constant);
    if (c.constant == 0) {
      for (int16_t& s : samples) s = static_cast<int16_t>(random() % 65536u - 32768);
    }
    std::vector<WeightedOffset> entries = entriesFor(c, random);
    std::vector<uint32_t> start(c.size);
    for (uint32_t& cell : start) cell = static_cast<uint32_t>(random());
    const std::vector<uint32_t> expected = plainSums(entries, samples, start);
    const KernelExtent kernel =
        kernelExtent(entries.data(), static_cast<uint32_t>(entries.size()), c.size);

    for (const test_support::Dispatch& d : test_support::DISPATCHES) {
      test_support::DispatchedMachine dispatched(d);
      std::vector<ConvolutionShape> shapes =
          everyConvolutionShape(kernel, c.sampleCount, c.size, dispatched.machine, c.maxLog);
      ASSERT_FALSE(shapes.empty()) << c.what;
      for (const ConvolutionShape& shape : shapes) {
        std::vector<uint32_t> cells = start;
        const OffsetSum sum{entries.data(), static_cast<uint32_t>(entries.size()),
                            samples.data(), c.sampleCount,
                            cells.data(),   c.size};
        ProgressRecord record;
        const int digits = addByConvolution(sum, shape, dispatched.machine, &record);
        const std::string what = std::string(c.what) + ", " + d.what + ", 2^" +
                                 std::to_string(shape.log) +
                                 (shape.mode == ConvolutionMode::LINE ? " line" : " circle") +
                                 (shape.blocksApart ? ", blocks apart" : "") +
                                 (shape.foldsWindows ? ", windows folded" : "") + ", " +
                                 std::to_string(shape.groups) + " groups";
        ASSERT_GE(digits, 1) << what;
        EXPECT_LE(digits, shape.digits) << what;
        ASSERT_EQ(cells, expected) << what;
        ASSERT_FALSE(record.reports.empty()) << what;
        uint64_t previous = 0;
        for (const auto& [done, total] : record.reports) {
          EXPECT_GE(done, previous) << what;
          EXPECT_LE(done, total) << what;
          previous = done;
        }
        EXPECT_EQ(record.reports.back().first, record.reports.back().second) << what;
      }
    }
  }
}

}  // namespace
