// The WAV reader's walk over the chunks of real and damaged files, each table run on a file and on
// a pipe.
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
using test_support::changed16;
using test_support::changed32;
using test_support::chunk;
using test_support::cutTo;
using test_support::fmtChunk;
using test_support::fmtFields;
using test_support::join;
using test_support::le16;
using test_support::le16s;
using test_support::le32;
using test_support::ReadResult;
using test_support::readWith;
using test_support::samplesOf;
using test_support::Source;
using test_support::sourceName;
using test_support::wavFile;

constexpr uint16_t DEFAULT_PERIOD_WORD = 0x1500;

class WavWalk : public testing::TestWithParam<Source> {};
INSTANTIATE_TEST_SUITE_P(FileAndPipe, WavWalk, testing::Values(Source::SIZED_FILE, Source::PIPE),
                         sourceName);

struct WalkCase {
  const char* what;
  Bytes file;
  int result;
  std::vector<int16_t> samples;
  uint16_t periodWord;
};

// Each file is read into a sample that held {5, 6} and the default period.
void checkWalk(const WalkCase& c, Source source) {
  SCOPED_TRACE(c.what);
  ReadResult read = readWith(readWav, c.file, source);
  EXPECT_EQ(read.result, c.result);
  EXPECT_EQ(samplesOf(*read.sample), c.samples);
  EXPECT_EQ(read.sample->parameters.words[PARAM_SAMPLE_PERIOD], c.periodWord);
}

TEST_P(WavWalk, DecodesFramesByChannelsAndBits) {
  const WalkCase cases[] = {
      {"16-bit mono at 8000 Hz: 78 ticks",
       wavFile({fmtChunk(1, 1, 8000, 16), chunk("data", le16s({1, -1, 32767, -32768}))}),
       1,
       {1, -1, 32767, -32768},
       0x4E00},
      {"8-bit mono 0, 128, 255",
       wavFile({fmtChunk(1, 1, 22050, 8), chunk("data", {0, 128, 255})}),
       1,
       {-32768, 0, 32512},
       0x1C00},
      {"8-bit stereo: the average before the scaling",
       wavFile({fmtChunk(1, 2, 11025, 8), chunk("data", {118, 108, 127, 128})}),
       1,
       {-3840, 0},
       0x3900},
      {"8-bit, three channels of 127",
       wavFile({fmtChunk(1, 3, 32000, 8), chunk("data", {127, 127, 127})}),
       1,
       {-256},
       0x1400},
      {"16-bit stereo",
       wavFile({fmtChunk(1, 2, 44100, 16), chunk("data", le16s({-3, 0, 32767, 32767}))}),
       1,
       {-1, 32767},
       0x0E00},
      {"the frame size comes from channels and bits, not the block align",
       wavFile({chunk("fmt ", changed16(fmtFields(1, 2, 44100, 16), 12, 1)),
                chunk("data", le16s({2, 4, 6, 8}))}),
       1,
       {3, 7},
       0x0E00},
      {"a stereo chunk of no whole number of frames: the chunk after it is still found",
       wavFile({fmtChunk(1, 2, 8000, 16), chunk("data", join({le16s({2, 4, 6, 8}), {1, 2}})),
                fmtChunk(1, 2, 44100, 16)}),
       1,
       {3, 7},
       0x0E00},
      {"24 bits are skipped; the period is still read",
       wavFile({fmtChunk(1, 1, 44100, 24), chunk("data", {1, 2, 3, 4, 5, 6})}),
       0,
       {5, 6},
       0x0E00},
      {"12 bits are skipped",
       wavFile({fmtChunk(1, 1, 8000, 12), chunk("data", le16s({1, 2}))}),
       0,
       {5, 6},
       0x4E00},
  };
  for (const WalkCase& c : cases) checkWalk(c, GetParam());
}

TEST_P(WavWalk, WalksTheChunksToThePhysicalEnd) {
  const Bytes fmt16 = fmtChunk(1, 1, 8000, 16);
  const Bytes data = chunk("data", le16s({1, 2}));
  const WalkCase cases[] = {
      {"no data chunk: the period still changes",
       wavFile({fmtChunk(1, 1, 44100, 16)}),
       0,
       {5, 6},
       0x0E00},
      {"a fmt of 18 bytes: the extra field is skipped",
       wavFile({chunk("fmt ", join({fmtFields(1, 1, 8000, 16), le16(0)})), data}),
       1,
       {1, 2},
       0x4E00},
      {"chunks with other ids, before and after data",
       wavFile({chunk("LIST", bytesOf("abcd")), fmt16, chunk("fact", le32(2)), data,
                chunk("LIST", bytesOf("zz"))}),
       1,
       {1, 2},
       0x4E00},
      {"two data chunks: the second decides; the period of the last fmt",
       wavFile({fmt16, data, fmtChunk(1, 1, 44100, 16), chunk("data", le16s({3}))}),
       1,
       {3},
       0x0E00},
      {"data after the end that the RIFF length gives",
       changed32(wavFile({fmt16, data}), 4, 4),
       1,
       {1, 2},
       0x4E00},
      {"up to 7 bytes after the last chunk are ignored",
       join({wavFile({fmt16, data}), bytesOf("data\x02\x00\x00")}),
       1,
       {1, 2},
       0x4E00},
      {"a skipped length of 2^31 moves forward and ends the walk",
       wavFile({fmt16, chunk("JUNK", 0x80000000, {}), data}),
       0,
       {5, 6},
       0x4E00},
      {"a skipped length of 0xFFFFFFFF likewise",
       wavFile({fmt16, data, chunk("JUNK", 0xFFFFFFFF, {}), chunk("data", le16s({9}))}),
       1,
       {1, 2},
       0x4E00},
  };
  for (const WalkCase& c : cases) checkWalk(c, GetParam());
}

TEST_P(WavWalk, PassesTheZeroPadByteAfterAnOddChunk) {
  const Bytes fmt8 = fmtChunk(1, 1, 8000, 8);
  const Bytes fmt16 = fmtChunk(1, 1, 8000, 16);
  const Bytes odd = chunk("LIST", bytesOf("abc"));
  const WalkCase cases[] = {
      {"an odd chunk and its pad", wavFile({odd, {0}, fmt8, chunk("data", {128})}), 1, {0}, 0x4E00},
      {"an odd chunk without a pad: its next byte begins the next header",
       wavFile({odd, fmt8, chunk("data", {128})}),
       1,
       {0},
       0x4E00},
      {"only one byte is passed: a header may begin with 0",
       wavFile(
           {odd, {0}, chunk(std::string_view("\0JNK", 4), le16(0)), fmt8, chunk("data", {128})}),
       1,
       {0},
       0x4E00},
      {"an odd fmt chunk and its pad",
       wavFile({chunk("fmt ", join({fmtFields(1, 1, 8000, 8), {7}})), {0}, chunk("data", {128})}),
       1,
       {0},
       0x4E00},
      {"an odd data chunk and its pad, then more data",
       wavFile({fmt8, chunk("data", {0, 128, 255}), {0}, chunk("data", {129})}),
       1,
       {256},
       0x4E00},
      {"an odd data chunk without a pad, then more data",
       wavFile({fmt8, chunk("data", {0, 128, 255}), chunk("data", {129})}),
       1,
       {256},
       0x4E00},
      {"the length decides: an odd chunk decoded into a partial frame",
       wavFile({fmt16, chunk("data", join({le16s({4}), {9}})), {0}, chunk("data", le16s({6}))}),
       1,
       {6},
       0x4E00},
      {"the length decides: an odd chunk skipped for its bits",
       wavFile({fmtChunk(1, 1, 8000, 24),
                chunk("data", {1, 2, 3}),
                {0},
                fmt16,
                chunk("data", le16s({6}))}),
       1,
       {6},
       0x4E00},
  };
  for (const WalkCase& c : cases) checkWalk(c, GetParam());
}

TEST_P(WavWalk, HandlesOddFmtChunks) {
  const Bytes data = chunk("data", le16s({1, 2}));
  const Bytes good = wavFile({fmtChunk(1, 1, 8000, 16), data});
  const WalkCase cases[] = {
      {"a format tag other than 1 ends the read at once",
       wavFile({fmtChunk(3, 1, 8000, 32), data}),
       0,
       {5, 6},
       DEFAULT_PERIOD_WORD},
      {"... even after decoded data",
       wavFile({fmtChunk(1, 1, 8000, 16), data, fmtChunk(0xFFFE, 1, 44100, 16),
                chunk("data", le16s({3}))}),
       0,
       {1, 2},
       0x4E00},
      {"data before any fmt is skipped",
       wavFile({data, fmtChunk(1, 1, 8000, 16)}),
       0,
       {5, 6},
       0x4E00},
      {"data before fmt is skipped, data after it read",
       wavFile({chunk("data", le16s({9})), fmtChunk(1, 1, 8000, 16), data}),
       1,
       {1, 2},
       0x4E00},
      {"data after a fmt of 0 channels is skipped",
       wavFile({fmtChunk(1, 0, 8000, 16), data}),
       0,
       {5, 6},
       0x4E00},
      {"a fmt shorter than 16 bytes cannot be read",
       wavFile({chunk("fmt ", cutTo(fmtFields(1, 1, 8000, 16), 14)), data}),
       0,
       {5, 6},
       DEFAULT_PERIOD_WORD},
      {"a fmt cut short by the end of the file",
       cutTo(good, 12 + 8 + 10),
       0,
       {5, 6},
       DEFAULT_PERIOD_WORD},
      {"a rate of 0 gives the longest period",
       wavFile({fmtChunk(1, 1, 0, 16), data}),
       1,
       {1, 2},
       0xFF00},
      {"a rate above 1250000 Hz gives 1 tick",
       wavFile({fmtChunk(1, 1, 2000000, 16), data}),
       1,
       {1, 2},
       0x0100},
  };
  for (const WalkCase& c : cases) checkWalk(c, GetParam());
}

TEST_P(WavWalk, BringsOnlyTheFramesThatAreThere) {
  const Bytes fmtStereo = fmtChunk(1, 2, 8000, 16);
  const Bytes good = wavFile({fmtStereo, chunk("data", le16s({2, 4, 6, 8, 10, 12}))});
  const WalkCase cases[] = {
      {"a streamed length of 0xFFFFFFFF reads to the end",
       changed32(good, 40, 0xFFFFFFFF),
       1,
       {3, 7, 11},
       0x4E00},
      {"sox's streamed length of 0x7FFFF000",
       changed32(good, 40, 0x7FFFF000),
       1,
       {3, 7, 11},
       0x4E00},
      {"a file cut inside a frame: the whole frames",
       cutTo(good, good.size() - 3),
       1,
       {3, 7},
       0x4E00},
      {"a file cut right after the data header", cutTo(good, 44), 0, {5, 6}, 0x4E00},
      {"a chunk shorter than one frame brings no samples",
       wavFile({fmtStereo, chunk("data", {1, 2, 3})}),
       0,
       {5, 6},
       0x4E00},
      {"an empty data chunk brings no samples",
       wavFile({fmtStereo, chunk("data", {})}),
       0,
       {5, 6},
       0x4E00},
      {"an empty data chunk after samples keeps them",
       wavFile({fmtStereo, chunk("data", le16s({1, 3})), chunk("data", {})}),
       1,
       {2},
       0x4E00},
  };
  for (const WalkCase& c : cases) checkWalk(c, GetParam());
}

}  // namespace
