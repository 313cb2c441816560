// The WAV reader with the wider formats (/W) against real files: sox writes each studio format as
// editors and recorders do, and the reader gives the samples that libsndfile decodes from it,
// averaged and rounded by the rule of wider data (support/sound_peers.h, averagedWide); a mono
// file gives those that sox itself makes of it at 16 bits; a file made from 16-bit values gives
// their samples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/wav_file.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_peers.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::PeerEncoding;
using test_support::PeerSound;
using test_support::samplesOf;
using test_support::TemporaryDirectory;

struct StudioCase {
  const char* name;
  int channels;
  const char* format;  // sox's options for the output file
  uint16_t tag;        // the format tag sox writes
  int bits;
  PeerEncoding encoding;
};

void PrintTo(const StudioCase& c, std::ostream* out) { *out << c.name; }

const StudioCase STUDIO_CASES[] = {
    {"Mono24Extensible", 1, "-b 24 -e signed-integer", 0xFFFE, 24, PeerEncoding::SIGNED_24},
    {"Mono24PcmTag", 1, "-b 24 -e signed-integer -t wavpcm", 1, 24, PeerEncoding::SIGNED_24},
    {"Mono32", 1, "-b 32 -e signed-integer", 0xFFFE, 32, PeerEncoding::SIGNED_32},
    {"MonoFloat", 1, "-b 32 -e floating-point", 3, 32, PeerEncoding::FLOAT_32},
    {"MonoDouble", 1, "-b 64 -e floating-point", 3, 64, PeerEncoding::FLOAT_64},
    {"StereoDouble", 2, "-b 64 -e floating-point", 3, 64, PeerEncoding::FLOAT_64},
    {"Stereo24Extensible", 2, "-b 24 -e signed-integer", 0xFFFE, 24, PeerEncoding::SIGNED_24},
    {"SixChannels16Extensible", 6, "-b 16 -e signed-integer", 0xFFFE, 16, PeerEncoding::SIGNED_16},
};

// A different sound in each channel, so that the average is not any one channel's, some of it at
// full scale; 70000 frames, more than one 64 KiB block.
std::string synth(int channels) {
  const char* voices[] = {"sine 300",     "square 440", "sawtooth 523",
                          "triangle 659", "whitenoise", "sine 784"};
  std::string text = "synth 70000s";
  for (int c = 0; c < channels; ++c) text += std::string(" ") + voices[c % 6];
  return text;
}

// The 16-bit rule for multi-channel data (the channels' sum divided by their count, truncated
// toward zero), for the EXTENSIBLE 16-bit case.
std::vector<int16_t> averaged16(const PeerSound& sound) {
  const size_t channels = static_cast<size_t>(sound.channels);
  std::vector<int16_t> samples;
  for (size_t at = 0; at + channels <= sound.frames.size(); at += channels) {
    int32_t sum = 0;
    for (size_t c = 0; c < channels; ++c) sum += sound.frames[at + c];
    samples.push_back(static_cast<int16_t>(sum / static_cast<int32_t>(channels)));
  }
  return samples;
}

// Reads the file at path with the formats given; the samples, or none when it has no sound.
std::vector<int16_t> readWith(const std::string& path, WavFormats formats) {
  WaveSample sample;
  auto stream = test_support::streamOf(test_support::readFileBytes(path).value_or(Bytes()));
  if (readWav(sample, *stream, platform::Machine{}, formats) != 1) return {};
  return samplesOf(sample);
}

// Runs sox with the arguments and the output file at path, and checks that the file carries the
// case's format tag.
void make(const StudioCase& c, const std::string& path, const std::string& arguments) {
  EXPECT_TRUE(test_support::runSox(arguments));
  const Bytes file = test_support::readFileBytes(path).value_or(Bytes());
  ASSERT_GT(file.size(), 22u);
  EXPECT_EQ(file[20] | (file[21] << 8), c.tag);
}

// The case's format synthesized into path by sox, without dither and with repeatable noise.
void synthesize(const StudioCase& c, const std::string& path) {
  make(c, path,
       "-D -R -r 48000 -n -r 48000 -c " + std::to_string(c.channels) + " " + c.format + " " + path +
           " " + synth(c.channels));
}

class StudioFiles : public testing::TestWithParam<StudioCase> {
 protected:
  void SetUp() override {
    if (!test_support::soxAvailable()) GTEST_SKIP() << test_support::SOX_MISSING;
  }

  TemporaryDirectory files_;
};

std::string studioName(const testing::TestParamInfo<StudioCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sox, StudioFiles, testing::ValuesIn(STUDIO_CASES), studioName);

// Sound made in the format itself: every value of its full precision counts.
TEST_P(StudioFiles, ReadByTheRuleOfWiderData) {
  if (!test_support::libsndfileAvailable()) GTEST_SKIP() << test_support::LIBSNDFILE_MISSING;
  const StudioCase& c = GetParam();
  const std::string path = files_.pathOf("studio.wav");
  synthesize(c, path);
  const PeerSound peer = test_support::decodeWithLibsndfile(path);
  ASSERT_TRUE(peer.opened);
  ASSERT_EQ(peer.encoding, c.encoding);
  ASSERT_EQ(peer.channels, c.channels);
  const std::vector<int16_t> expected =
      c.bits == 16 ? averaged16(peer) : test_support::averagedWide(peer, c.bits);
  ASSERT_EQ(expected.size(), 70000u);
  EXPECT_EQ(readWith(path, WavFormats::WIDE), expected);
  // Without /W the file is refused, as it always was.
  EXPECT_EQ(readWith(path, WavFormats::PCM_8_16), std::vector<int16_t>{});
}

// A mono file gives what sox makes of it at 16 bits without dither: the same rounding.
TEST(StudioMonoFiles, AreWhatSoxMakesOfThemAt16Bits) {
  if (!test_support::soxAvailable()) GTEST_SKIP() << test_support::SOX_MISSING;
  TemporaryDirectory files;
  for (const StudioCase& c : STUDIO_CASES) {
    if (c.channels != 1) continue;
    SCOPED_TRACE(c.name);
    const std::string path = files.pathOf("studio.wav");
    synthesize(c, path);
    const std::string converted = files.pathOf("converted.wav");
    ASSERT_TRUE(
        test_support::runSox("-D " + path + " -b 16 -e signed-integer -t wavpcm " + converted));
    const std::vector<int16_t> sixteen = readWith(converted, WavFormats::PCM_8_16);
    ASSERT_EQ(sixteen.size(), 70000u);
    EXPECT_EQ(readWith(path, WavFormats::WIDE), sixteen);
  }
}

// Made from a 16-bit file, every value is a 16-bit value exactly (a low byte of 0, a float of
// k / 32768): a mono or 16-bit file gives the 16-bit file's samples. Several channels of wider
// data are averaged at their full precision, so a half step of the average rounds up where the
// 16-bit rule cuts it toward zero.
TEST_P(StudioFiles, SixteenBitValuesComeBackExactly) {
  const StudioCase& c = GetParam();
  const std::string original = files_.pathOf("original.wav");
  ASSERT_TRUE(test_support::runSox("-D -R -r 48000 -n -r 48000 -c " + std::to_string(c.channels) +
                                   " -b 16 -e signed-integer -t wavpcm " + original + " " +
                                   synth(c.channels)));
  const std::string path = files_.pathOf("studio.wav");
  make(c, path, "-D " + original + " " + c.format + " " + path);
  const std::vector<int16_t> sixteen = readWith(original, WavFormats::PCM_8_16);
  ASSERT_EQ(sixteen.size(), 70000u);
  const std::vector<int16_t> wide = readWith(path, WavFormats::WIDE);
  if (c.channels == 1 || c.bits == 16) {
    EXPECT_EQ(wide, sixteen);
    return;
  }
  ASSERT_EQ(wide.size(), sixteen.size());
  size_t halvesRoundedUp = 0;
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == sixteen[i]) continue;
    EXPECT_EQ(wide[i], sixteen[i] + 1) << "sample " << i;
    ++halvesRoundedUp;
  }
  EXPECT_GT(halvesRoundedUp, 0u);  // the rule is not the 16-bit one
}

}  // namespace
