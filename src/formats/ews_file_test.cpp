#include "formats/ews_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::bytesOf;
using test_support::chunk;
using test_support::countingWords;
using test_support::cutTo;
using test_support::EARLIER_SAMPLES;
using test_support::ewsFile;
using test_support::join;
using test_support::le16s;
using test_support::le32;
using test_support::parmChunk;
using test_support::ReadResult;
using test_support::readWith;
using test_support::samplesOf;
using test_support::setSamples;
using test_support::Source;
using test_support::sourceName;
using test_support::streamOf;

std::vector<uint16_t> wordsOf(const WaveSample& sample) {
  return std::vector<uint16_t>(sample.parameters.words.begin(), sample.parameters.words.end());
}

std::vector<uint16_t> defaultWords() {
  return std::vector<uint16_t>(DEFAULT_PARAMETERS.begin(), DEFAULT_PARAMETERS.end());
}

// words with the address of sample index at wordIndex, encoded by hand: the byte offset 2 * index,
// one byte in the high byte of each of three words, then a zero word.
std::vector<uint16_t> withAddress(std::vector<uint16_t> words, size_t wordIndex, uint32_t index) {
  const uint32_t offset = (2 * index) & 0xFFFFFF;
  words[wordIndex] = static_cast<uint16_t>((offset >> 16) << 8);
  words[wordIndex + 1] = static_cast<uint16_t>(((offset >> 8) & 0xFF) << 8);
  words[wordIndex + 2] = static_cast<uint16_t>((offset & 0xFF) << 8);
  words[wordIndex + 3] = 0;
  return words;
}

// words as a sample of count samples has them after allocate.
std::vector<uint16_t> withSampleRange(std::vector<uint16_t> words, uint32_t count) {
  return withAddress(withAddress(std::move(words), 115, 0), 119, count - 1);
}

TEST(EwsWriter, LaysTheFileOutFieldByField) {
  WaveSample sample;
  sample.parameters.words[0] = 0x4C00;
  sample.parameters.words[138] = 0xBEEF;
  setSamples(sample, {1, -2, 0x1234});
  Bytes words;
  for (uint16_t word : sample.parameters.words)
    words.insert(words.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
  const struct {
    size_t offset;
    Bytes bytes;
    const char* meaning;
  } fields[] = {
      {0, bytesOf("EPS "), "magic, with its blank"},
      {4, bytesOf("WAVE"), "form"},
      {8, bytesOf("PARM"), "parameter chunk"},
      {12, le32(278), "its length: 139 words"},
      {16, words, "the words, little-endian, word 0 first"},
      {16, {0x00, 0x4C}, "word 0"},
      {292, {0xEF, 0xBE}, "word 138"},
      {294, bytesOf("BODY"), "sample chunk"},
      {298, le32(6), "its length: 2 * 3 samples"},
      {302, le16s({1, -2, 0x1234}), "the samples"},
  };
  platform::MemoryStream stream;
  ASSERT_EQ(writeEws(sample, stream), 1);
  const Bytes& file = stream.bytes();
  ASSERT_EQ(file.size(), 308u);
  for (const auto& field : fields) {
    SCOPED_TRACE(field.meaning);
    EXPECT_EQ(cutTo(Bytes(file.begin() + static_cast<std::ptrdiff_t>(field.offset), file.end()),
                    field.bytes.size()),
              field.bytes);
  }
}

TEST(EwsWriter, AnEmptySampleIsA302ByteFile) {
  WaveSample sample;
  platform::MemoryStream stream;
  ASSERT_EQ(writeEws(sample, stream), 1);
  EXPECT_EQ(stream.bytes().size(), 302u);
  EXPECT_EQ(Bytes(stream.bytes().begin() + 294, stream.bytes().end()), chunk("BODY", {}));
}

TEST(EwsRoundTrip, KeepsSamplesAndWordsButRecomputesTheSampleRange) {
  for (uint32_t count : {1u, 3u, 70000u}) {
    SCOPED_TRACE(count);
    WaveSample written;
    const std::vector<uint16_t> words = countingWords(0x0100);
    setSamples(written, test_support::rampSamples(count));
    std::copy(words.begin(), words.end(), written.parameters.words.begin());

    platform::MemoryStream file;
    ASSERT_EQ(writeEws(written, file), 1);
    EXPECT_EQ(file.bytes().size(), 302u + 2 * count);
    WaveSample read;
    auto stream = streamOf(file.bytes());
    EXPECT_EQ(readEws(read, *stream), 1);
    EXPECT_EQ(samplesOf(read), samplesOf(written));
    EXPECT_EQ(wordsOf(read), withSampleRange(words, count));
  }
}

TEST(EwsWriter, ReportsAWriteThatFails) {
  WaveSample sample;
  setSamples(sample, test_support::rampSamples(40000));
  // The header, the parameters, the sample chunk's header, the samples, the last byte.
  test_support::expectFailedWritesReported(
      [&](platform::Stream& stream) { return writeEws(sample, stream); },
      {0, 3, 8, 16, 293, 294, 301, 302, 40000, 80301}, 80302);
}

TEST(EwsReader, RejectsAWrongHeaderAndLeavesTheSample) {
  const Bytes body = chunk("BODY", le16s({1, 2}));
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"cut inside the magic", bytesOf("EPS")},
      {"cut inside the form", bytesOf("EPS WAV")},
      {"lower case", join({bytesOf("eps wave"), body})},
      {"no blank in the magic", join({bytesOf("EPSXWAVE"), body})},
      {"a zero for the blank", join({bytesOf("EPS"), {0}, bytesOf("WAVE"), body})},
      {"another form", join({bytesOf("EPS WAVF"), body})},
      {"a RIFF file", join({bytesOf("RIFF"), le32(12), bytesOf("WAVE"), body})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult read = readWith(readEws, c.file);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(samplesOf(*read.sample), EARLIER_SAMPLES);
    EXPECT_EQ(wordsOf(*read.sample), withSampleRange(defaultWords(), 2));
  }
}

class EwsWalk : public testing::TestWithParam<Source> {};
INSTANTIATE_TEST_SUITE_P(FileAndPipe, EwsWalk, testing::Values(Source::SIZED_FILE, Source::PIPE),
                         sourceName);

// Each file is read into a sample that held {5, 6}.
TEST_P(EwsWalk, FindsTheSampleChunks) {
  const struct {
    const char* what;
    Bytes file;
    int result;
    std::vector<int16_t> samples;
  } cases[] = {
      {"only the header", ewsFile({}), 0, {5, 6}},
      {"no sample chunk", ewsFile({parmChunk(countingWords(0))}), 0, {5, 6}},
      {"a sample chunk",
       ewsFile({chunk("BODY", le16s({1, -1, 32767, -32768}))}),
       1,
       {1, -1, 32767, -32768}},
      {"an odd chunk between PARM and BODY, skipped by its length without a pad",
       ewsFile(
           {parmChunk(countingWords(0)), chunk("NAME", bytesOf("abc")), chunk("BODY", le16s({7}))}),
       1,
       {7}},
      {"a chunk after BODY", ewsFile({chunk("BODY", le16s({7})), chunk("XTRA", {1, 2})}), 1, {7}},
      {"ids are compared by case: 'body' is skipped",
       ewsFile({chunk("body", le16s({7}))}),
       0,
       {5, 6}},
      {"two sample chunks: the last decides",
       ewsFile({chunk("BODY", le16s({1, 2, 3})), chunk("BODY", le16s({4}))}),
       1,
       {4}},
      {"length 5: two samples, the fifth byte begins the next header",
       ewsFile({chunk("BODY", 5, le16s({1, 2})), chunk("BODY", le16s({3}))}),
       1,
       {3}},
      {"length 1: no sample, the lone byte begins the next header",
       ewsFile({chunk("BODY", 1, {}), chunk("BODY", le16s({3}))}),
       1,
       {3}},
      {"length 0 brings no sample and allocates nothing", ewsFile({chunk("BODY", {})}), 0, {5, 6}},
      {"length 0 after samples keeps them",
       ewsFile({chunk("BODY", le16s({8})), chunk("BODY", {})}),
       1,
       {8}},
      {"a length past the end: the whole samples there",
       ewsFile({chunk("BODY", 100, join({le16s({1, 2, 3}), {0x44}}))}),
       1,
       {1, 2, 3}},
      {"a length past the end with no whole sample there",
       ewsFile({chunk("BODY", 100, {0x44})}),
       0,
       {5, 6}},
      {"up to 7 bytes after the last chunk are ignored",
       ewsFile({chunk("BODY", le16s({9})), bytesOf("BODY\x02\x00\x00")}),
       1,
       {9}},
      {"a skipped length of 2^31 moves forward and ends the walk",
       ewsFile(
           {chunk("BODY", le16s({9})), chunk("JUNK", 0x80000000, {}), chunk("BODY", le16s({1}))}),
       1,
       {9}},
      {"a skipped length of 0xFFFFFFFF likewise",
       ewsFile({chunk("JUNK", 0xFFFFFFFF, {}), chunk("BODY", le16s({1}))}),
       0,
       {5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult read = readWith(readEws, c.file, GetParam());
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(samplesOf(*read.sample), c.samples);
  }
}

TEST_P(EwsWalk, ReadsParametersAsExactly139Words) {
  const std::vector<uint16_t> first = countingWords(0x1000);
  const std::vector<uint16_t> second = countingWords(0x2000);
  const Bytes body = chunk("BODY", le16s({1, 2, 3}));
  std::vector<uint16_t> halfChanged = defaultWords();
  std::copy(first.begin(), first.begin() + 50, halfChanged.begin());
  const Bytes firstChunk = parmChunk(first);
  const Bytes firstData(firstChunk.begin() + 8, firstChunk.end());
  const struct {
    const char* what;
    Bytes file;
    std::vector<uint16_t> words;
  } cases[] = {
      {"PARM before BODY: the sample range as allocate sets it", ewsFile({parmChunk(first), body}),
       withSampleRange(first, 3)},
      {"PARM after BODY replaces the sample range too", ewsFile({body, parmChunk(first)}), first},
      {"two PARM chunks: the last decides", ewsFile({parmChunk(first), parmChunk(second)}), second},
      {"a length field of 0 is not consulted", ewsFile({chunk("PARM", 0, firstData), body}),
       withSampleRange(first, 3)},
      {"a length field of 300: the next header follows the 139 words",
       ewsFile({chunk("PARM", 300, firstData), body}), withSampleRange(first, 3)},
      {"a PARM cut short changes only its whole words",
       cutTo(ewsFile({parmChunk(first)}), 8 + 8 + 101), halfChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    auto stream = streamOf(c.file, GetParam());
    readEws(sample, *stream);
    EXPECT_EQ(wordsOf(sample), c.words);
  }
}

}  // namespace
