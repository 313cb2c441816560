#include "formats/tape_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::bytesOf;
using test_support::cutTo;
using test_support::EARLIER_SAMPLES;
using test_support::join;
using test_support::le32;
using test_support::le32s;
using test_support::ReadResult;
using test_support::readWith;
using test_support::samplesOf;
using test_support::setSamples;
using test_support::Source;
using test_support::sourceName;
using test_support::streamOf;
using test_support::tapeFile;

using Words = std::vector<uint16_t>;

Words wordsAt(const WaveSample& sample, size_t first, size_t count) {
  return Words(sample.parameters.words.begin() + static_cast<std::ptrdiff_t>(first),
               sample.parameters.words.begin() + static_cast<std::ptrdiff_t>(first + count));
}

Bytes written(const std::vector<int32_t>& cells, uint32_t loopStart) {
  platform::MemoryStream stream;
  EXPECT_EQ(writeTapeCells(cells.data(), static_cast<uint32_t>(cells.size()), loopStart, stream),
            1);
  return stream.bytes();
}

TEST(TapeWriter, WritesTheCellsRotatedToBeginAtTheLoopStart) {
  std::vector<int32_t> cells(5);
  for (uint32_t i = 0; i < 5; ++i) cells[i] = static_cast<int32_t>(i) * 0x10000 - 2;
  const struct {
    uint32_t loopStart;
    std::vector<uint32_t> order;
  } cases[] = {
      {0, {0, 1, 2, 3, 4}},
      {2, {2, 3, 4, 0, 1}},
      {4, {4, 0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loopStart);
    Bytes expected = join({bytesOf("TAPE"), le32(20)});
    for (uint32_t cell : c.order) {
      Bytes record = le32(static_cast<uint32_t>(cells[cell]));
      expected.insert(expected.end(), record.begin(), record.end());
    }
    EXPECT_EQ(written(cells, c.loopStart), expected);
  }
  EXPECT_EQ(written({-7}, 0), join({bytesOf("TAPE"), le32(4), le32s({-7})}));
}

TEST(TapeWriter, ReportsAWriteThatFails) {
  std::vector<int32_t> cells(30000);
  test_support::expectFailedWritesReported(
      [&](platform::Stream& stream) { return writeTapeCells(cells.data(), 30000, 12345, stream); },
      {0, 3, 4, 8, 9, 65536, 120007}, 120008);
}

TEST(TapeReader, TakesTheUpperHalfOfEachRecordAndClosesTheLoop) {
  WaveSample sample;
  sample.parameters.words[PARAM_SAMPLE_PERIOD] = 0x0E00;
  sample.parameters.words[0] = 0x4100;
  setSamples(sample, {9, 9, 9, 9, 9, 9, 9, 9});
  auto stream = streamOf(tapeFile({0x7FFFFFFF, INT32_MIN, -1, 65535, -65537}));
  EXPECT_EQ(readTape(sample, *stream), TAPE_WHOLE);
  EXPECT_EQ(samplesOf(sample), (std::vector<int16_t>{32767, -32768, -1, 0, -2, 32767}));
  EXPECT_EQ(sample.parameters.words[PARAM_LOOP_MODE], 0x0200);
  EXPECT_EQ(wordsAt(sample, PARAM_SAMPLE_START, 4), (Words{0, 0, 0, 0}));
  EXPECT_EQ(wordsAt(sample, PARAM_LOOP_START, 4), (Words{0, 0, 0, 0}));
  EXPECT_EQ(wordsAt(sample, PARAM_SAMPLE_END, 4), (Words{0, 0, 0x0A00, 0}));
  EXPECT_EQ(wordsAt(sample, PARAM_LOOP_END, 4), (Words{0, 0, 0x0A00, 0}));
  // Every other word is the source's.
  EXPECT_EQ(sample.parameters.words[PARAM_SAMPLE_PERIOD], 0x0E00);
  EXPECT_EQ(sample.parameters.words[0], 0x4100);
  EXPECT_EQ(sample.parameters.words[113], DEFAULT_PARAMETERS[113]);
}

TEST(TapeReader, ReadsTheRecordsItsLengthFieldGives) {
  const struct {
    const char* what;
    Bytes file;
    std::vector<int16_t> samples;
    Words loopEnd;
    uint64_t bytesRead;
  } cases[] = {
      {"one record: two samples", tapeFile({0x12345678}), {0x1234, 0x1234}, {0, 0, 0x0200, 0}, 12},
      {"length 0: one sample, 0, its own closing sample", tapeFile({}), {0}, {0, 0, 0, 0}, 8},
      {"length 10: two records, the rest of the file is not read",
       join({bytesOf("TAPE"), le32(10), le32s({0x10000, 0x20000, 0x30000})}),
       {1, 2, 1},
       {0, 0, 0x0400, 0},
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    auto stream = streamOf(c.file);
    EXPECT_EQ(readTape(sample, *stream), TAPE_WHOLE);
    EXPECT_EQ(samplesOf(sample), c.samples);
    EXPECT_EQ(wordsAt(sample, PARAM_SAMPLE_END, 4), c.loopEnd);
    EXPECT_EQ(wordsAt(sample, PARAM_LOOP_END, 4), c.loopEnd);
    EXPECT_EQ(wordsAt(sample, PARAM_LOOP_START, 4), (Words{0, 0, 0, 0}));
    EXPECT_EQ(stream->position(), c.bytesRead);
  }
}

TEST(TapeRoundTrip, TheDefaultLoopOf10240Cells) {
  std::vector<int32_t> cells(10240);
  for (uint32_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<int32_t>(i << 16);
  const Bytes file = written(cells, 10000);
  EXPECT_EQ(file.size(), 40968u);
  WaveSample sample;
  auto stream = streamOf(file);
  ASSERT_EQ(readTape(sample, *stream), TAPE_WHOLE);
  ASSERT_EQ(sample.sampleCount, 10241u);
  EXPECT_EQ(sample.samples[0], 10000);
  EXPECT_EQ(sample.samples[239], 10239);
  EXPECT_EQ(sample.samples[240], 0);
  EXPECT_EQ(sample.samples[10239], 9999);
  EXPECT_EQ(sample.samples[10240], 10000);
  EXPECT_EQ(wordsAt(sample, PARAM_SAMPLE_END, 4), (Words{0, 0x5000, 0, 0}));
  EXPECT_EQ(wordsAt(sample, PARAM_LOOP_END, 4), (Words{0, 0x5000, 0, 0}));
}

class TapeOfAnyLength : public testing::TestWithParam<Source> {};
INSTANTIATE_TEST_SUITE_P(FileAndPipe, TapeOfAnyLength,
                         testing::Values(Source::SIZED_FILE, Source::PIPE), sourceName);

TEST_P(TapeOfAnyLength, TellsAWrongOrShortFileAndInventsNothing) {
  const Bytes good = tapeFile({0x10000, 0x20000, 0x30000});
  const struct {
    const char* what;
    Bytes file;
    int result;
    std::vector<int16_t> samples;  // {5, 6} before
  } cases[] = {
      {"empty", {}, TAPE_NOT_TAPE, {5, 6}},
      {"cut inside the magic", bytesOf("TAP"), TAPE_NOT_TAPE, {5, 6}},
      {"another magic", join({bytesOf("tape"), cutTo(good, 20)}), TAPE_NOT_TAPE, {5, 6}},
      {"a RIFF file", join({bytesOf("RIFF"), le32(4), bytesOf("WAVE")}), TAPE_NOT_TAPE, {5, 6}},
      {"only the magic", cutTo(good, 4), TAPE_SHORT, {5, 6}},
      {"cut inside the length", cutTo(good, 7), TAPE_SHORT, {5, 6}},
      {"records promised, none there", cutTo(good, 8), TAPE_SHORT, {5, 6}},
      {"records promised, a part of one there", cutTo(good, 11), TAPE_SHORT, {5, 6}},
      {"two of three records there: only they, and the closing sample",
       cutTo(good, 18),
       TAPE_SHORT,
       {1, 2, 1}},
      {"the whole file", good, TAPE_WHOLE, {1, 2, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult read = readWith(readTape, c.file, GetParam());
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(samplesOf(*read.sample), c.samples);
    const bool untouched = c.samples == EARLIER_SAMPLES;
    EXPECT_EQ(read.sample->parameters.words[PARAM_LOOP_MODE], untouched ? 0 : 0x0200);
  }
}

}  // namespace
