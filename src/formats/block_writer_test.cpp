#include "formats/block_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Keeps every write's bytes and its size, so that two writers compare write by write: a stream
// that fails on its Nth write sees the same N writes from either.
class RecordedWrites final : public platform::Stream {
 public:
  uint32_t read(void* /*data*/, uint32_t /*count*/) override { return 0; }
  bool write(const void* data, uint32_t count) override {
    const uint8_t* from = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + count);
    sizes.push_back(count);
    return true;
  }
  void skip(uint32_t /*count*/) override {}
  bool atEnd() const override { return true; }
  bool failed() const override { return false; }
  uint64_t remaining() const override { return 0; }

  std::vector<uint8_t> bytes;
  std::vector<uint32_t> sizes;
};

// A run of numbers put at once leaves the bytes and the writes that putting them one by one
// leaves, wherever the run begins in a block and however many blocks it fills.
TEST(BlockWriterTest, RunsOfNumbersAreWrittenAsNumberByNumber) {
  const struct {
    const char* what;
    uint32_t leadingFields;  // 16-bit fields before the run
    uint32_t count;
    bool words;  // 32-bit numbers, else 16-bit samples
  } cases[] = {
      {"no words", 4, 0, true},
      {"one word after a tape header", 4, 1, true},
      {"words filling the first block exactly", 4, 16382, true},
      {"one word into the second block", 4, 16383, true},
      {"words across several blocks", 4, 50000, true},
      // The block then has 2 bytes left, too few for a word: it goes out short.
      {"words after a header of 6 bytes", 3, 16383, true},
      {"samples after a wave header", 22, 1, false},
      {"samples filling the first block exactly", 22, 32746, false},
      {"samples across several blocks", 22, 100001, false},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> words(c.count);
    std::vector<int16_t> samples(c.count);
    for (uint32_t i = 0; i < c.count; ++i) {
      words[i] = static_cast<int32_t>(i * 2654435761u);  // every byte of a word differs
      samples[i] = static_cast<int16_t>(i * 40503u);
    }
    RecordedWrites atOnce;
    RecordedWrites oneByOne;
    BlockWriter runs(atOnce);
    BlockWriter singles(oneByOne);
    for (uint32_t i = 0; i < c.leadingFields; ++i) {
      runs.put16(static_cast<uint16_t>(0xA000 + i));
      singles.put16(static_cast<uint16_t>(0xA000 + i));
    }
    if (c.words) {
      runs.putWords(words.data(), c.count);
      for (int32_t word : words) singles.put32(static_cast<uint32_t>(word));
    } else {
      runs.putSamples(samples.data(), c.count);
      for (int16_t sample : samples) singles.put16(static_cast<uint16_t>(sample));
    }
    EXPECT_TRUE(runs.finish()) << c.what;
    EXPECT_TRUE(singles.finish()) << c.what;
    EXPECT_EQ(atOnce.sizes, oneByOne.sizes) << c.what;
    EXPECT_EQ(atOnce.bytes, oneByOne.bytes) << c.what;
  }
}

}  // namespace
