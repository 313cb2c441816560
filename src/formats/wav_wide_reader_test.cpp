// The WAV reader with WavFormats::WIDE (the program's /W): the data of studio files, and the
// headers of the new format tags that must still be refused. Each table is run on a file and on a
// pipe.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "formats/wav_file.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::changed16;
using test_support::chunk;
using test_support::cutTo;
using test_support::EARLIER_SAMPLES;
using test_support::extensibleFmtChunk;
using test_support::extensibleFmtFields;
using test_support::floats32;
using test_support::floats64;
using test_support::fmtChunk;
using test_support::fmtFields;
using test_support::join;
using test_support::le16;
using test_support::le16s;
using test_support::le24s;
using test_support::le32s;
using test_support::ReadResult;
using test_support::readWith;
using test_support::samplesOf;
using test_support::Source;
using test_support::sourceName;
using test_support::wavFile;

// The tag field of a fmt chunk says how the data is coded. With EXTENSIBLE it only announces a
// longer fmt, and the coding, PCM or FLOAT again, stands in the first two bytes of the sub-format
// GUID; so the helpers for EXTENSIBLE headers take PCM or FLOAT as their tag.
constexpr uint16_t PCM = 1;
constexpr uint16_t FLOAT = 3;
constexpr uint16_t EXTENSIBLE = 0xFFFE;

// checkWide takes a plain pointer to a function of two parameters, so the machine and the formats
// are fixed here.
int readWide(WaveSample& sample, platform::Stream& stream) {
  return readWav(sample, stream, platform::Machine{}, WavFormats::WIDE);
}

// The parameter is the kind of stream. A pipe can't be sought in, so chunks that are passed over
// and lengths that don't match the data have to work by reading alone.
class WideWalk : public testing::TestWithParam<Source> {};
INSTANTIATE_TEST_SUITE_P(FileAndPipe, WideWalk, testing::Values(Source::SIZED_FILE, Source::PIPE),
                         sourceName);

struct WideCase {
  const char* what;
  Bytes file;
  // 1 when a sound was read, 0 when there was none
  int result;
  std::vector<int16_t> samples;  // after a sample that held {5, 6}
};

// The samples are compared for a result of 0 too: a refused file must leave the earlier sound
// whole, so a reader that clears or half fills the sample before it refuses fails here. The checks
// are EXPECTs, so one bad case doesn't hide those after it.
void checkWide(const WideCase& c, Source source, int (*reader)(WaveSample&, platform::Stream&)) {
  SCOPED_TRACE(c.what);
  ReadResult read = readWith(reader, c.file, source);
  EXPECT_EQ(read.result, c.result);
  EXPECT_EQ(samplesOf(*read.sample), c.samples);
}

// Wider data is averaged over the channels at full precision, then rounded to 16 bits with halves
// going up. In 24 bits one 16-bit step is 256: 128 is half a step and gives 1, -129 is just past
// half and gives -1, and the stereo pair -256, -512 averages to -1.5 steps and gives -1.
TEST_P(WideWalk, ReadsStudioData) {
  // Floats count 1.0 as 32768 steps and are clamped: 2.0 gives 32767, and 0.25 with 0.5 averages
  // to 0.375, which is 12288. The 8-bit pair 127, 128 is -1 and 0 around the middle; its average
  // is cut to 0 before scaling, where the wider rule would keep the half step as -128. In the
  // streamed case 16 bytes follow, two frames of 6 and 4 left over, which are dropped.
  const WideCase cases[] = {
      {"24-bit mono, plain PCM tag",
       wavFile({fmtChunk(PCM, 1, 48000, 24), chunk("data", le24s({0x123400, 128, -129}))}),
       1,
       {0x1234, 1, -1}},
      {"32-bit stereo, plain PCM tag",
       wavFile({fmtChunk(PCM, 2, 48000, 32), chunk("data", le32s({65536, 196608, -65536, 0}))}),
       1,
       {2, 0}},  // -32768 is half a step below 0, which goes up
      {"float mono, tag 3",
       wavFile({fmtChunk(FLOAT, 1, 44100, 32), chunk("data", floats32({0.5f, -1.0f, 2.0f}))}),
       1,
       {16384, -32768, 32767}},
      {"double stereo, tag 3",
       wavFile({fmtChunk(FLOAT, 2, 44100, 64), chunk("data", floats64({0.25, 0.5, -0.25, -0.5}))}),
       1,
       {12288, -12288}},
      {"EXTENSIBLE 24-bit stereo, as sox writes it",
       wavFile({extensibleFmtChunk(PCM, 2, 44100, 24, 24),
                chunk("data", le24s({256, 512, -256, -512}))}),
       1,
       {2, -1}},
      {"EXTENSIBLE 20 valid bits in 24: read as the container",
       wavFile({extensibleFmtChunk(PCM, 1, 44100, 24, 20), chunk("data", le24s({0x000190}))}),
       1,
       {2}},
      {"EXTENSIBLE 16-bit, six channels: the 16-bit rule exactly",
       wavFile({extensibleFmtChunk(PCM, 6, 44100, 16, 16),
                chunk("data", le16s({1, 1, 1, 1, 1, 2, -1, -1, -1, -1, -1, -2}))}),
       1,
       {1, -1}},
      {"EXTENSIBLE 8-bit stereo: the 8-bit rule exactly",
       wavFile({extensibleFmtChunk(PCM, 2, 8000, 8, 8), chunk("data", {118, 108, 127, 128})}),
       1,
       {-3840, 0}},
      {"EXTENSIBLE float",
       wavFile({extensibleFmtChunk(FLOAT, 1, 96000, 32, 32), chunk("data", floats32({0.25f}))}),
       1,
       {8192}},
      {"an EXTENSIBLE fmt of more than 40 bytes: the rest is skipped",
       wavFile({chunk("fmt ", join({extensibleFmtFields(PCM, 1, 8000, 24, 24), le16(7)})),
                chunk("data", le24s({0x010000}))}),
       1,
       {256}},
      {"24-bit mono of odd length, its pad byte, then another data chunk",
       wavFile({fmtChunk(PCM, 1, 8000, 24),
                chunk("data", le24s({0x7F0000})),
                {0},
                chunk("data", le24s({0x000100, 0x000200}))}),
       1,
       {1, 2}},
      {"24-bit stereo with a streamed length: the whole frames to the end",
       wavFile({fmtChunk(PCM, 2, 8000, 24),
                chunk("data", 0xFFFFFFFF, join({le24s({256, 256, 512, 512}), {1, 2, 3, 4}}))}),
       1,
       {1, 2}},
      {"a 24-bit data chunk with no whole frame brings nothing",
       wavFile({fmtChunk(PCM, 2, 8000, 24), chunk("data", {1, 2, 3, 4, 5})}), 0, EARLIER_SAMPLES},
      {"a float data chunk after a 16-bit one replaces it",
       wavFile({fmtChunk(PCM, 1, 8000, 16), chunk("data", le16s({9, 9})),
                fmtChunk(FLOAT, 1, 8000, 32), chunk("data", floats32({1.0f / 32768}))}),
       1,
       {1}},
  };
  for (const WideCase& c : cases) checkWide(c, GetParam(), readWide);
}

// Without WavFormats::WIDE the files of the wider formats are refused as they always were: the
// new tags end the read at once, wider PCM data is skipped.
TEST_P(WideWalk, WithoutWideTheyAreRefused) {
  // Plain 16-bit data that the reader would accept under a PCM fmt. After the 32-bit chunk it
  // shows that the walk goes on to later chunks; under the EXTENSIBLE fmt it shows that the tag
  // alone is the reason for refusal.
  const Bytes data16 = chunk("data", le16s({1, 2}));
  const WideCase cases[] = {
      {"24-bit PCM: its data skipped",
       wavFile({fmtChunk(PCM, 1, 48000, 24), chunk("data", le24s({0x123400}))}), 0,
       EARLIER_SAMPLES},
      {"32-bit PCM: its data skipped, a later 16-bit chunk read",
       wavFile({fmtChunk(PCM, 1, 48000, 32), chunk("data", le32s({65536})),
                fmtChunk(PCM, 1, 48000, 16), data16}),
       1,
       {1, 2}},
      {"float: refused at once",
       wavFile({fmtChunk(FLOAT, 1, 48000, 32), chunk("data", floats32({0.5f}))}), 0,
       EARLIER_SAMPLES},
      {"EXTENSIBLE even of 16 bits: refused at once",
       wavFile({extensibleFmtChunk(PCM, 2, 48000, 16, 16), data16}), 0, EARLIER_SAMPLES},
  };
  // The overload of readWav without a formats argument is the one that fits the pointer, so this
  // also pins what callers get who don't ask for wider formats.
  for (const WideCase& c : cases) checkWide(c, GetParam(), readWav);
}

// Headers of the new tags that are wrong or of another kind: none of them gives a sound.
TEST_P(WideWalk, RefusesHostileHeaders) {
  // 12 bytes, more than one mono frame even at 64 bits, so a result of 0 can't come from data too
  // short for a frame.
  const Bytes samples = le24s({0x100000, 0x200000, 0x300000, 0x400000});
  // A valid header of 40 bytes, from which several cases differ in one place: the extension size
  // at 16, the sub-format at 24, the rest of the GUID from 26 to 39.
  const Bytes good = extensibleFmtFields(PCM, 1, 44100, 24, 24);
  // Changes one byte of a copy; offset must be below 40. The cases use 26 and 39, the two ends of
  // the GUID's tail, so a comparison that stops short at either end is noticed.
  auto withTail = [&good](size_t offset, uint8_t value) {
    Bytes fields = good;
    fields[offset] = value;
    return fields;
  };
  const struct {
    const char* what;
    // The whole chunk, its header included, so that a case can also declare a shorter length
    Bytes fmt;
  } cases[] = {
      {"EXTENSIBLE with an extension size of 0", chunk("fmt ", changed16(good, 16, 0))},
      {"EXTENSIBLE with an extension size of 21", chunk("fmt ", changed16(good, 16, 21))},
      {"EXTENSIBLE of 18 bytes: no extension at all",
       chunk("fmt ", join({fmtFields(EXTENSIBLE, 1, 44100, 24), le16(0)}))},
      {"EXTENSIBLE of 39 bytes: the GUID cut", chunk("fmt ", cutTo(good, 39))},
      {"EXTENSIBLE, sub-format ADPCM (2)", chunk("fmt ", changed16(good, 24, 2))},
      {"EXTENSIBLE, sub-format EXTENSIBLE", chunk("fmt ", changed16(good, 24, EXTENSIBLE))},
      {"EXTENSIBLE, a GUID of another family", chunk("fmt ", withTail(39, 0x72))},
      {"EXTENSIBLE, a GUID of another family, its first tail byte", chunk("fmt ", withTail(26, 1))},
      {"PCM of 0 bits", fmtChunk(PCM, 1, 44100, 0)},
      {"PCM of 33 bits", fmtChunk(PCM, 1, 44100, 33)},
      {"PCM of 64 bits", fmtChunk(PCM, 1, 44100, 64)},
      {"PCM of 20 bits", fmtChunk(PCM, 1, 44100, 20)},
      {"EXTENSIBLE PCM of 0 bits", extensibleFmtChunk(PCM, 1, 44100, 0, 0)},
      {"EXTENSIBLE PCM of 33 bits", extensibleFmtChunk(PCM, 1, 44100, 33, 24)},
      {"float claiming 16 bits", fmtChunk(FLOAT, 1, 44100, 16)},
      {"float claiming 24 bits", fmtChunk(FLOAT, 1, 44100, 24)},
      {"EXTENSIBLE float claiming 16 bits", extensibleFmtChunk(FLOAT, 1, 44100, 16, 16)},
      {"float of 0 channels", fmtChunk(FLOAT, 0, 44100, 32)},
      {"EXTENSIBLE of 0 channels", extensibleFmtChunk(PCM, 0, 44100, 24, 24)},
      {"another tag is still refused: A-law (6)", fmtChunk(6, 1, 8000, 8)},
  };
  for (const auto& c : cases) {
    checkWide({c.what, wavFile({c.fmt, chunk("data", samples)}), 0, EARLIER_SAMPLES}, GetParam(),
              readWide);
  }
  // A file that ends inside an EXTENSIBLE fmt's extension.
  const Bytes cut = cutTo(wavFile({chunk("fmt ", good), chunk("data", samples)}), 12 + 8 + 30);
  // 12 bytes of file header, 8 of chunk header and 30 of the 40 that the fmt declares: tag,
  // extension size and sub-format are there and right, but the last ten bytes of the GUID are not.
  // Unlike the 39-byte case, the declared length is good and only the stream falls short.
  checkWide({"the file ends inside the extension", cut, 0, EARLIER_SAMPLES}, GetParam(), readWide);
}

}  // namespace
