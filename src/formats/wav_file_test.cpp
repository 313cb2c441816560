#include "formats/wav_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::bytesOf;
using test_support::changed32;
using test_support::chunk;
using test_support::cutTo;
using test_support::EARLIER_SAMPLES;
using test_support::fmtChunk;
using test_support::join;
using test_support::le16;
using test_support::le16s;
using test_support::le32;
using test_support::ReadResult;
using test_support::readWith;
using test_support::samplesOf;
using test_support::setSamples;
using test_support::streamOf;
using test_support::wavFile;

constexpr uint16_t DEFAULT_PERIOD_WORD = 0x1500;

Bytes bytesAt(const Bytes& file, size_t offset, size_t count) {
  return cutTo(Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end()), count);
}

TEST(WavWriter, LaysTheHeaderOutFieldByField) {
  WaveSample sample;  // the default period, 21 ticks
  setSamples(sample, {1, -2, 0x1234});
  const struct {
    size_t offset;
    Bytes bytes;
    const char* meaning;
  } fields[] = {
      {0, bytesOf("RIFF"), "RIFF id"},
      {4, le32(42), "RIFF length: the file's size less 8"},
      {8, bytesOf("WAVE"), "form"},
      {12, bytesOf("fmt "), "format chunk"},
      {16, le32(16), "its length"},
      {20, le16(1), "format tag: PCM"},
      {22, le16(1), "channels: mono"},
      {24, le32(29762), "sample rate from 21 ticks of 1.6 us"},
      {28, le32(59524), "byte rate: 2 * rate"},
      {32, le16(2), "block align"},
      {34, le16(16), "bits per sample"},
      {36, bytesOf("data"), "data chunk"},
      {40, le32(6), "its length: 2 * 3 samples"},
      {44, le16s({1, -2, 0x1234}), "the samples"},
  };
  platform::MemoryStream stream;
  ASSERT_EQ(writeWav(sample, stream), 1);
  ASSERT_EQ(stream.bytes().size(), 50u);
  for (const auto& field : fields) {
    SCOPED_TRACE(field.meaning);
    EXPECT_EQ(bytesAt(stream.bytes(), field.offset, field.bytes.size()), field.bytes);
  }
}

TEST(WavWriter, WritesTheRateOfThePeriod) {
  const struct {
    uint16_t periodWord;
    uint32_t rate;
    const char* what;
  } cases[] = {
      {0x1500, 29762, "the default 21 ticks"},
      {0x0E00, 44643, "14 ticks, as a 44100 Hz source gets"},
      {0x1C00, 22321, "28 ticks"},
      {0x3900, 10965, "57 ticks"},
      {0x0EFF, 44643, "the low byte is ignored"},
      {0x0100, 625000, "1 tick"},
      {0xFF00, 2451, "255 ticks"},
      {0x0000, 29762, "no period (an EWS source's 0) is written as the default"},
      {0x00FF, 29762, "no period, whatever the low byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    sample.parameters.words[PARAM_SAMPLE_PERIOD] = c.periodWord;
    platform::MemoryStream stream;
    ASSERT_EQ(writeWav(sample, stream), 1);
    EXPECT_EQ(bytesAt(stream.bytes(), 24, 8), join({le32(c.rate), le32(2 * c.rate)}));
  }
}

TEST(WavWriter, AnEmptySampleIsA44ByteFile) {
  WaveSample sample;
  platform::MemoryStream stream;
  ASSERT_EQ(writeWav(sample, stream), 1);
  ASSERT_EQ(stream.bytes().size(), 44u);
  EXPECT_EQ(bytesAt(stream.bytes(), 4, 4), le32(36));
  EXPECT_EQ(bytesAt(stream.bytes(), 40, 4), le32(0));
}

TEST(WavWriter, ReportsAWriteThatFails) {
  WaveSample sample;
  setSamples(sample, test_support::rampSamples(40000));
  test_support::expectFailedWritesReported(
      [&](platform::Stream& stream) { return writeWav(sample, stream); },
      {0, 4, 20, 43, 44, 100, 65536, 80043}, 80044);
}

TEST(WavRoundTrip, KeepsTheSamplesAndPassesTheRateThroughWholeTicks) {
  WaveSample source;
  auto file = streamOf(wavFile({fmtChunk(1, 1, 44100, 16), chunk("data", le16s({0}))}));
  ASSERT_EQ(readWav(source, *file), 1);
  EXPECT_EQ(source.parameters.words[PARAM_SAMPLE_PERIOD], 0x0E00);
  setSamples(source, test_support::rampSamples(70000));

  platform::MemoryStream written;
  ASSERT_EQ(writeWav(source, written), 1);
  EXPECT_EQ(written.bytes().size(), 44u + 140000);
  EXPECT_EQ(bytesAt(written.bytes(), 24, 4), le32(44643));
  WaveSample read;
  auto again = streamOf(written.bytes());
  EXPECT_EQ(readWav(read, *again), 1);
  EXPECT_EQ(samplesOf(read), samplesOf(source));
  EXPECT_EQ(read.parameters.words[PARAM_SAMPLE_PERIOD], 0x0E00);
}

TEST(WavReader, RejectsWhatIsNotARiffWaveFileAndLeavesTheSample) {
  const Bytes chunks = join({fmtChunk(1, 1, 8000, 16), chunk("data", le16s({1}))});
  const Bytes good = wavFile({chunks});
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"only RIFF", bytesOf("RIFF")},
      {"11 bytes", cutTo(good, 11)},
      {"big-endian RIFX", changed32(good, 0, 0x58464952)},
      {"lower case riff", changed32(good, 0, 0x66666972)},
      {"another form", changed32(good, 8, 0x46564157)},
      {"an EWS file", join({bytesOf("EPS WAVE"), chunks})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult read = readWith(readWav, c.file);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(samplesOf(*read.sample), EARLIER_SAMPLES);
    EXPECT_EQ(read.sample->parameters.words[PARAM_SAMPLE_PERIOD], DEFAULT_PERIOD_WORD);
  }
}

}  // namespace
