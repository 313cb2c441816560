// Our WAV reader and writer against real peers: files that sox writes are read to the samples that
// libsndfile decodes from them, averaged by our rule; files that our writer makes are opened by
// libsndfile as what they claim to be.
#include <gtest/gtest.h>

#include <cmath>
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
using test_support::setSamples;
using test_support::TemporaryDirectory;

// The mono samples of libsndfile's frames by our averaging rule, worked out here on its own: the
// 32-bit sum of a frame divided by the channel count; 8-bit values are taken back to byte - 128
// first and the average scaled by 256 after.
std::vector<int16_t> averaged(const PeerSound& sound) {
  const size_t channels = static_cast<size_t>(sound.channels);
  std::vector<int16_t> samples;
  for (size_t at = 0; at + channels <= sound.frames.size(); at += channels) {
    int32_t sum = 0;
    for (size_t c = 0; c < channels; ++c) {
      const int32_t value = sound.frames[at + c];
      sum += sound.encoding == PeerEncoding::UNSIGNED_8 ? value / 256 : value;
    }
    int32_t average = sum / static_cast<int32_t>(channels);
    if (sound.encoding == PeerEncoding::UNSIGNED_8) average *= 256;
    samples.push_back(static_cast<int16_t>(average));
  }
  return samples;
}

uint16_t periodWordOf(int rate) {
  return static_cast<uint16_t>(static_cast<int>(std::floor(625000.0 / rate + 0.5)) << 8);
}

// A different sound in each channel, so that the average is not any one channel's; 70000 frames,
// more than 65535 and more than one 64 KiB block.
std::string soxSynth(int channels) {
  const char* voices[] = {"sine 300",     "square 440", "sawtooth 523",
                          "triangle 659", "sine 784",   "whitenoise"};
  std::string synth = "synth 70000s";
  for (int c = 0; c < channels; ++c) synth += std::string(" ") + voices[c % 6];
  return synth;
}

struct SoxCase {
  int bits;
  int channels;
  int rate;
  bool forcePcmTag;  // sox writes more than 2 channels as WAVE_FORMAT_EXTENSIBLE otherwise

  // sox's options for this file to output, without dither and with repeatable noise.
  std::string arguments(const std::string& output) const {
    return "-D -R -r " + std::to_string(rate) + " -n -r " + std::to_string(rate) + " -c " +
           std::to_string(channels) + " -b " + std::to_string(bits) + " -e " +
           (bits == 8 ? "unsigned-integer" : "signed-integer") +
           (forcePcmTag ? " -t wavpcm " : " -t wav ") + output + " " + soxSynth(channels);
  }
};

// How a test's listing shows the case (the default would dump the struct's bytes, padding and
// all).
void PrintTo(const SoxCase& c, std::ostream* out) {
  *out << c.bits << "-bit " << c.channels << "-channel " << c.rate << " Hz"
       << (c.forcePcmTag ? ", plain PCM tag" : "");
}

class WavFromSox : public testing::TestWithParam<SoxCase> {
 protected:
  void SetUp() override {
    if (!test_support::soxAvailable()) GTEST_SKIP() << test_support::SOX_MISSING;
    if (!test_support::libsndfileAvailable()) GTEST_SKIP() << test_support::LIBSNDFILE_MISSING;
  }

  // The samples that libsndfile decodes from the file that sox makes, averaged by our rule.
  std::vector<int16_t> expectedSamples() {
    const SoxCase& c = GetParam();
    const std::string path = files_.pathOf("made.wav");
    EXPECT_TRUE(test_support::runSox(c.arguments(path)));
    const PeerSound peer = test_support::decodeWithLibsndfile(path);
    EXPECT_TRUE(peer.opened);
    EXPECT_EQ(peer.channels, c.channels);
    EXPECT_EQ(peer.sampleRate, c.rate);
    EXPECT_EQ(peer.encoding, c.bits == 8 ? PeerEncoding::UNSIGNED_8 : PeerEncoding::SIGNED_16);
    EXPECT_EQ(peer.frames.size(), 70000u * static_cast<unsigned>(c.channels));
    return averaged(peer);
  }

  TemporaryDirectory files_;
};

std::string soxCaseName(const testing::TestParamInfo<SoxCase>& info) {
  return std::to_string(info.param.bits) + "bit" + std::to_string(info.param.channels) + "ch" +
         std::to_string(info.param.rate) + "Hz";
}

INSTANTIATE_TEST_SUITE_P(Sox, WavFromSox,
                         testing::Values(SoxCase{8, 1, 8000, false}, SoxCase{8, 2, 11025, false},
                                         SoxCase{8, 6, 22050, true}, SoxCase{16, 1, 44100, false},
                                         SoxCase{16, 2, 48000, false}, SoxCase{16, 6, 96000, true},
                                         SoxCase{16, 2, 8000, false}, SoxCase{8, 1, 96000, false}),
                         soxCaseName);

TEST_P(WavFromSox, ReadsTheSamplesLibsndfileDecodesAveraged) {
  const std::vector<int16_t> expected = expectedSamples();
  WaveSample sample;
  auto stream = test_support::streamOf(
      test_support::readFileBytes(files_.pathOf("made.wav")).value_or(Bytes()));
  EXPECT_EQ(readWav(sample, *stream), 1);
  EXPECT_EQ(samplesOf(sample), expected);
  EXPECT_EQ(sample.parameters.words[PARAM_SAMPLE_PERIOD], periodWordOf(GetParam().rate));
}

TEST_P(WavFromSox, ReadsTheSameFromAPipeWithAStreamedLength) {
  const std::vector<int16_t> expected = expectedSamples();
  const std::string path = files_.pathOf("piped.wav");
  ASSERT_TRUE(test_support::runSoxIntoPipe(GetParam().arguments("-"), path));
  const Bytes file = test_support::readFileBytes(path).value_or(Bytes());
  ASSERT_GT(file.size(), 44u);
  // The data length that sox puts in a header it cannot come back to runs past the end.
  const uint32_t dataLength = static_cast<uint32_t>(file[40] | (file[41] << 8) | (file[42] << 16)) |
                              (static_cast<uint32_t>(file[43]) << 24);
  EXPECT_GT(dataLength, file.size());
  WaveSample sample;
  auto stream = test_support::streamOf(file, test_support::Source::PIPE);
  EXPECT_EQ(readWav(sample, *stream), 1);
  EXPECT_EQ(samplesOf(sample), expected);
}

class WavPeers : public testing::Test {
 protected:
  TemporaryDirectory files_;
};

TEST_F(WavPeers, RefusesWhatSoxWritesAsExtensibleOrOf24Bits) {
  if (!test_support::soxAvailable()) GTEST_SKIP() << test_support::SOX_MISSING;
  const struct {
    const char* what;
    std::string arguments;
    bool extensible;
  } cases[] = {
      {"6 channels: WAVE_FORMAT_EXTENSIBLE", "-c 6 -b 16", true},
      {"24 bits: WAVE_FORMAT_EXTENSIBLE", "-c 1 -b 24", true},
      {"24 bits with the PCM tag: its data skipped", "-c 1 -b 24 -t wavpcm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = files_.pathOf("refused.wav");
    ASSERT_TRUE(test_support::runSox("-D -R -n -r 44100 " + c.arguments + " " + path +
                                     " synth 0.1 sine 440"));
    const Bytes file = test_support::readFileBytes(path).value_or(Bytes());
    ASSERT_GT(file.size(), 22u);
    EXPECT_EQ(file[20] | (file[21] << 8), c.extensible ? 0xFFFE : 1);  // the format tag
    WaveSample sample;
    setSamples(sample, {5, 6});
    auto stream = test_support::streamOf(file);
    EXPECT_EQ(readWav(sample, *stream), 0);
    EXPECT_EQ(samplesOf(sample), (std::vector<int16_t>{5, 6}));
  }
}

TEST_F(WavPeers, LibsndfileOpensOurFilesAsMono16BitPcm) {
  if (!test_support::libsndfileAvailable()) GTEST_SKIP() << test_support::LIBSNDFILE_MISSING;
  const struct {
    uint16_t periodWord;
    int rate;
    uint32_t count;
  } cases[] = {
      {0x1500, 29762, 70000}, {0x0E00, 44643, 3},  {0x1C00, 22321, 1},
      {0x3900, 10965, 40000}, {0x0000, 29762, 17}, {0xFF00, 2451, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    WaveSample sample;
    setSamples(sample, test_support::rampSamples(c.count));
    sample.samples[0] = -32768;
    sample.samples[c.count - 1] = 32767;
    sample.parameters.words[PARAM_SAMPLE_PERIOD] = c.periodWord;
    platform::MemoryStream written;
    ASSERT_EQ(writeWav(sample, written), 1);
    const std::string path = files_.pathOf("ours.wav");
    ASSERT_TRUE(test_support::writeFileBytes(path, written.bytes()));

    const PeerSound peer = test_support::decodeWithLibsndfile(path);
    ASSERT_TRUE(peer.opened);
    EXPECT_TRUE(peer.wav);
    EXPECT_EQ(peer.encoding, PeerEncoding::SIGNED_16);
    EXPECT_EQ(peer.channels, 1);
    EXPECT_EQ(peer.sampleRate, c.rate);
    EXPECT_EQ(peer.frames, samplesOf(sample));
  }
}

// Loops written with their loop points, for the peers to read: the file's path and its samples.
struct LoopedFile {
  uint32_t count;  // samples, the closing one among them
  uint16_t periodWord;
  UnityPitch pitch;
  int detune;  // the fraction in libsndfile's cents
};

const LoopedFile LOOPED_FILES[] = {
    {10241, 0x0E00, {60, 0}, 0},
    {2, 0x1500, {67, 0x80000000}, 50},
    {70001, 0x1C00, {36, 0}, 0},
};

std::vector<int16_t> writeLooped(const LoopedFile& c, const std::string& path) {
  WaveSample sample;
  std::vector<int16_t> loop = test_support::noiseSamples(c.count);
  loop.back() = loop.front();
  setSamples(sample, loop);
  sample.parameters.words[PARAM_SAMPLE_PERIOD] = c.periodWord;
  sample.pitch = c.pitch;
  platform::MemoryStream written;
  EXPECT_EQ(writeWav(sample, written, WavLoopPoints::SAMPLER_CHUNK), 1);
  EXPECT_TRUE(test_support::writeFileBytes(path, written.bytes()));
  return loop;
}

// libsndfile finds the one loop and the unity note, and still decodes only the samples.
TEST_F(WavPeers, LibsndfileReadsOurLoopPoints) {
  if (!test_support::libsndfileAvailable()) GTEST_SKIP() << test_support::LIBSNDFILE_MISSING;
  for (const LoopedFile& c : LOOPED_FILES) {
    SCOPED_TRACE(c.count);
    const std::string path = files_.pathOf("looped.wav");
    const std::vector<int16_t> loop = writeLooped(c, path);
    const test_support::PeerInstrument instrument = test_support::instrumentWithLibsndfile(path);
    ASSERT_TRUE(instrument.found);
    EXPECT_EQ(instrument.baseNote, static_cast<int>(c.pitch.midiNote));
    EXPECT_EQ(instrument.detune, c.detune);
    ASSERT_EQ(instrument.loops.size(), 1u);
    EXPECT_TRUE(instrument.loops[0].forward);
    EXPECT_EQ(instrument.loops[0].start, 0u);
    EXPECT_EQ(instrument.loops[0].end, c.count - 1);  // one past the last looped sample
    EXPECT_EQ(instrument.loops[0].playCount, 0u);
    EXPECT_EQ(test_support::decodeWithLibsndfile(path).frames, loop);
  }
}

// sox takes the file with its "smpl" chunk and converts it to the same samples.
TEST_F(WavPeers, SoxReadsOurLoopedFiles) {
  if (!test_support::soxAvailable()) GTEST_SKIP() << test_support::SOX_MISSING;
  for (const LoopedFile& c : LOOPED_FILES) {
    SCOPED_TRACE(c.count);
    const std::string path = files_.pathOf("looped.wav");
    const std::vector<int16_t> loop = writeLooped(c, path);
    const std::string raw = files_.pathOf("looped.raw");
    ASSERT_TRUE(test_support::runSox(path + " -t raw -e signed-integer -b 16 -L " + raw));
    EXPECT_EQ(test_support::readFileBytes(raw), test_support::le16s(loop));
  }
}

}  // namespace
