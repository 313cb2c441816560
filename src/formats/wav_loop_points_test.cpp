// The "smpl" chunk: the loop points that writeWav puts after a loop's samples when asked, and the
// unity pitch that readWav takes from a source's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/wav_file.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::bytesOf;
using test_support::chunk;
using test_support::cutTo;
using test_support::fmtChunk;
using test_support::join;
using test_support::le16s;
using test_support::le32;
using test_support::samplerChunk;
using test_support::samplesOf;
using test_support::setSamples;
using test_support::Source;
using test_support::sourceName;
using test_support::streamOf;
using test_support::wavFile;

Bytes bytesAt(const Bytes& file, size_t offset, size_t count) {
  return cutTo(Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset), file.end()), count);
}

Bytes writtenWithLoop(const WaveSample& sample) {
  platform::MemoryStream stream;
  EXPECT_EQ(writeWav(sample, stream, WavLoopPoints::SAMPLER_CHUNK), 1);
  return stream.bytes();
}

TEST(WavLoopPoints, TheSamplerChunkFollowsTheSamplesFieldByField) {
  WaveSample sample;
  setSamples(sample, {1, -2, 3, 1});  // three samples of loop and the closing one
  sample.parameters.words[PARAM_SAMPLE_PERIOD] = 0x0E00;
  sample.pitch = UnityPitch{67, 0x80000000};
  const struct {
    size_t offset;
    Bytes bytes;
    const char* meaning;
  } fields[] = {
      {0, bytesOf("RIFF"), "RIFF id"},
      {4, le32(112), "RIFF length: the file's size less 8, the smpl chunk counted"},
      {12, fmtChunk(1, 1, 44643, 16), "the format chunk as without loop points"},
      {36, chunk("data", le16s({1, -2, 3, 1})), "the data chunk as without loop points"},
      {52, bytesOf("smpl"), "sampler chunk, right after the even data"},
      {56, le32(60), "its length: 36 bytes and one loop of 24"},
      {60, le32(0), "manufacturer: none"},
      {64, le32(0), "product: none"},
      {68, le32(22400), "sample period: 10^9 / 44643 ns, rounded"},
      {72, le32(67), "MIDI unity note, the sample's"},
      {76, le32(0x80000000), "pitch fraction: half a semitone"},
      {80, le32(0), "SMPTE format: none"},
      {84, le32(0), "SMPTE offset"},
      {88, le32(1), "one loop"},
      {92, le32(0), "no sampler data"},
      {96, le32(0), "the loop's identifier"},
      {100, le32(0), "type: forward"},
      {104, le32(0), "start: the first sample"},
      {108, le32(2), "end: the last sample before the closing one, inclusive"},
      {112, le32(0), "fraction"},
      {116, le32(0), "play count: endless"},
  };
  const Bytes file = writtenWithLoop(sample);
  ASSERT_EQ(file.size(), 120u);
  for (const auto& field : fields) {
    SCOPED_TRACE(field.meaning);
    EXPECT_EQ(bytesAt(file, field.offset, field.bytes.size()), field.bytes);
  }
}

TEST(WavLoopPoints, ThePeriodIsThatOfTheWrittenRate) {
  const struct {
    uint16_t periodWord;
    uint32_t nanoseconds;
    const char* what;
  } cases[] = {
      {0x1500, 33600, "21 ticks: 29762 Hz, 33599.89 ns"},
      {0x0E00, 22400, "14 ticks: 44643 Hz, 22399.93 ns"},
      {0x1C00, 44801, "28 ticks: 22321 Hz, 44800.86 ns"},
      {0x3900, 91199, "57 ticks: 10965 Hz, 91199.27 ns"},
      {0x0100, 1600, "1 tick: 625000 Hz, 1600 ns exactly"},
      {0xFF00, 407997, "255 ticks: 2451 Hz, 407996.74 ns"},
      {0x0000, 33600, "no period is written as the default 21 ticks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    setSamples(sample, {0, 0});
    sample.parameters.words[PARAM_SAMPLE_PERIOD] = c.periodWord;
    // Two samples of data: the chunk at 48, its period 16 bytes into it.
    EXPECT_EQ(bytesAt(writtenWithLoop(sample), 64, 4), le32(c.nanoseconds));
  }
}

TEST(WavLoopPoints, TheLoopEndsBeforeTheClosingSample) {
  const struct {
    uint32_t count;
    uint32_t end;
  } cases[] = {{2, 0}, {3, 1}, {10241, 10239}, {70001, 69999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    WaveSample sample;  // no pitch of its own: middle C
    setSamples(sample, test_support::rampSamples(c.count));
    const Bytes file = writtenWithLoop(sample);
    const size_t smpl = 44 + 2 * size_t{c.count};
    ASSERT_EQ(file.size(), smpl + 68);
    EXPECT_EQ(bytesAt(file, 4, 4), le32(static_cast<uint32_t>(file.size() - 8)));
    EXPECT_EQ(bytesAt(file, smpl, 68), samplerChunk(33600, 60, 0, 0, c.end));
  }
}

// One sample is its own closing sample, and none is no loop at all.
TEST(WavLoopPoints, FewerThanTwoSamplesGetNoChunk) {
  for (uint32_t count : {0u, 1u}) {
    SCOPED_TRACE(count);
    WaveSample sample;
    if (count > 0) setSamples(sample, {7});
    platform::MemoryStream plain;
    ASSERT_EQ(writeWav(sample, plain), 1);
    EXPECT_EQ(writtenWithLoop(sample), plain.bytes());
  }
}

TEST(WavLoopPoints, ReportsAWriteThatFailsInTheChunk) {
  WaveSample sample;
  setSamples(sample, test_support::rampSamples(40000));
  test_support::expectFailedWritesReported(
      [&](platform::Stream& stream) {
        return writeWav(sample, stream, WavLoopPoints::SAMPLER_CHUNK);
      },
      {0, 80043, 80044, 80047, 80051, 80100, 80111}, 80112);
}

TEST(WavLoopPoints, ALoopWrittenWithItsPointsReadsBackTheSame) {
  WaveSample loop;
  setSamples(loop, test_support::noiseSamples(1001));
  loop.parameters.words[PARAM_SAMPLE_PERIOD] = 0x1C00;
  loop.pitch = UnityPitch{45, 12345};
  WaveSample read;
  auto stream = streamOf(writtenWithLoop(loop));
  ASSERT_EQ(readWav(read, *stream), 1);
  EXPECT_EQ(samplesOf(read), samplesOf(loop));  // the chunk after the data is no sound
  EXPECT_EQ(read.parameters.words[PARAM_SAMPLE_PERIOD], 0x1C00);
  EXPECT_EQ(read.pitch, loop.pitch);
}

class WavPitch : public testing::TestWithParam<Source> {};
INSTANTIATE_TEST_SUITE_P(FileAndPipe, WavPitch, testing::Values(Source::SIZED_FILE, Source::PIPE),
                         sourceName);

TEST_P(WavPitch, ComesFromTheLastSamplerChunkThatHoldsIt) {
  const Bytes fmt = fmtChunk(1, 1, 8000, 16);
  const Bytes data = chunk("data", le16s({1, 2}));
  const Bytes smpl = samplerChunk(125000, 72, 99, 0, 1);
  const Bytes fields(smpl.begin() + 8, smpl.end());  // the chunk's data
  const UnityPitch before{61, 7};                    // what the sample held
  const struct {
    const char* what;
    Bytes file;
    UnityPitch pitch;
    std::vector<int16_t> samples;
  } cases[] = {
      {"no smpl chunk: the pitch stays", wavFile({fmt, data}), before, {1, 2}},
      {"smpl after data", wavFile({fmt, data, smpl}), {72, 99}, {1, 2}},
      {"smpl before fmt", wavFile({smpl, fmt, data}), {72, 99}, {1, 2}},
      {"two smpl chunks: the last",
       wavFile({smpl, fmt, data, samplerChunk(0, 48, 0, 0, 0)}),
       {48, 0},
       {1, 2}},
      {"smpl of only the fields up to the fraction",
       wavFile({fmt, data, chunk("smpl", cutTo(fields, 20))}),
       {72, 99},
       {1, 2}},
      {"smpl of 19 bytes has no fraction: skipped, the data after it found",
       wavFile({fmt, chunk("smpl", cutTo(fields, 19)), {0}, data}),
       before,
       {1, 2}},
      {"smpl of odd length and its pad byte",
       wavFile({fmt, chunk("smpl", join({fields, {5}})), {0}, data}),
       {72, 99},
       {1, 2}},
      {"smpl cut short by the end of the file",
       cutTo(wavFile({fmt, data, smpl}), 48 + 8 + 19),
       before,
       {1, 2}},
      {"smpl whose length runs past the end, its fields there",
       wavFile({fmt, data, chunk("smpl", 0xFFFFFFFF, cutTo(fields, 24))}),
       {72, 99},
       {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    sample.pitch = before;
    auto stream = streamOf(c.file, GetParam());
    EXPECT_EQ(readWav(sample, *stream), 1);
    EXPECT_EQ(sample.pitch, c.pitch);
    EXPECT_EQ(samplesOf(sample), c.samples);
  }
}

}  // namespace
