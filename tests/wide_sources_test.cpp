// Whole runs with /W: studio files that sox writes become the loop of their 16-bit conversion,
// byte for byte; without /W, and with /W for headers that are wrong, they are refused with
// "No sound data" and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_peers.h"

namespace {

using test_support::BANNER;
using test_support::Bytes;
using test_support::chunk;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using test_support::text;

const std::string NO_SOUND = BANNER + "  Reading IN.WAV\nNo sound data in IN.WAV\n";

RunResult run(const TemporaryDirectory& dir, std::vector<std::string> arguments) {
  return runProgram(test_support::loopmixIn(dir, std::move(arguments)));
}

// The loop that the program makes of a source in dir, with the options; nothing when it fails.
std::optional<std::string> loopOf(const TemporaryDirectory& dir, const std::string& source,
                                  const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {source, "loop.wav", "/T=40", "/S=5000"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  RunResult result = run(dir, arguments);
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  if (result.exitStatus != 0) return std::nullopt;
  return dir.readFile("LOOP.WAV");
}

struct StudioRun {
  const char* what;
  int channels;
  const char* format;    // sox's options for the studio file
  bool fromSixteenBits;  // made from a 16-bit file, so that every value is a 16-bit one
};

// A different sound in each channel.
std::string synth(int channels) {
  const char* voices[] = {"sine 300",     "square 440", "sawtooth 523",
                          "triangle 659", "whitenoise", "sine 784"};
  std::string text = "synth 30000s";
  for (int c = 0; c < channels; ++c) text += std::string(" ") + voices[c % 6];
  return text;
}

// Each studio file and the 16-bit file whose loop it must give: the 16-bit file it was made from,
// or, made in its own format, what sox makes of it at 16 bits. Several channels of wider data
// average at full precision, so a half step rounds up where the 16-bit rule cuts it; their loop
// is that of a mono 16-bit file of the averages by that rule, worked out from libsndfile's
// decoding.
TEST(WideSources, StudioFilesGiveTheLoopOfTheir16BitConversion) {
  if (!test_support::soxAvailable()) GTEST_SKIP() << test_support::SOX_MISSING;
  const StudioRun cases[] = {
      {"24-bit mono of 16-bit values (EXTENSIBLE)", 1, "-b 24", true},
      {"32-bit mono of 16-bit values (EXTENSIBLE)", 1, "-b 32", true},
      {"float mono of 16-bit values", 1, "-b 32 -e floating-point", true},
      {"double mono of 16-bit values", 1, "-b 64 -e floating-point", true},
      {"16-bit, six channels (EXTENSIBLE)", 6, "-b 16", true},
      {"24-bit mono", 1, "-b 24", false},
      {"24-bit mono with the PCM tag", 1, "-b 24 -t wavpcm", false},
      {"float mono", 1, "-b 32 -e floating-point", false},
      {"double mono", 1, "-b 64 -e floating-point", false},
      {"24-bit stereo of 16-bit values (EXTENSIBLE)", 2, "-b 24", true},
      {"24-bit stereo (EXTENSIBLE)", 2, "-b 24", false},
      {"double stereo", 2, "-b 64 -e floating-point", false},
  };
  for (const StudioRun& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    const std::string channels = " -c " + std::to_string(c.channels) + " ";
    const std::string making = "-D -R -r 32000 -n -r 32000" + channels;
    const std::string studio = dir.path() + "/studio.wav";
    const std::string twin = dir.path() + "/twin.wav";
    if (c.fromSixteenBits) {
      ASSERT_TRUE(
          test_support::runSox(making + "-b 16 -t wavpcm " + twin + " " + synth(c.channels)));
      ASSERT_TRUE(test_support::runSox("-D " + twin + " " + c.format + " " + studio));
    } else {
      ASSERT_TRUE(test_support::runSox(making + c.format + " " + studio + " " + synth(c.channels)));
      ASSERT_TRUE(test_support::runSox("-D " + studio + " -b 16 -t wavpcm " + twin));
    }
    if (c.channels > 1 && std::string(c.format) != "-b 16") {
      if (!test_support::libsndfileAvailable()) GTEST_SKIP() << test_support::LIBSNDFILE_MISSING;
      const test_support::PeerSound peer = test_support::decodeWithLibsndfile(studio);
      const int bits = std::string(c.format).find("64") != std::string::npos ? 64 : 24;
      dir.writeFile("twin.wav",
                    test_support::monoWav(test_support::averagedWide(peer, bits), 32000));
    }
    const std::optional<std::string> expected = loopOf(dir, "twin.wav", {});
    ASSERT_TRUE(expected.has_value());
    EXPECT_TRUE(loopOf(dir, "studio.wav", {"/W"}) == expected);
    // Without /W the studio file is refused.
    RunResult refused = run(dir, {"studio.wav", "refused.wav"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output, BANNER + "  Reading STUDIO.WAV\nNo sound data in STUDIO.WAV\n");
    EXPECT_FALSE(dir.exists("REFUSED.WAV"));
  }
}

// Headers of the new format tags that are wrong: with /W as without it, the run ends at the read
// stage with the one message, and leaves nothing behind.
TEST(WideSources, HostileHeadersBringNoSoundData) {
  const Bytes data = chunk("data", test_support::le24s({0x100000, -0x100000, 0x200000, 0}));
  const Bytes extensible = test_support::extensibleFmtFields(1, 1, 44100, 24, 24);
  const struct {
    const char* what;
    Bytes fmt;
  } cases[] = {
      {"an extension size too small", chunk("fmt ", test_support::changed16(extensible, 16, 21))},
      {"an EXTENSIBLE fmt of 18 bytes",
       chunk("fmt ", test_support::join(
                         {test_support::fmtFields(0xFFFE, 1, 44100, 24), test_support::le16(0)}))},
      {"an unknown sub-format GUID", chunk("fmt ", test_support::changed16(extensible, 24, 0x55))},
      {"0 bits", test_support::fmtChunk(1, 1, 44100, 0)},
      {"33 bits", test_support::extensibleFmtChunk(1, 1, 44100, 33, 33)},
      {"a float file claiming 16 bits", test_support::fmtChunk(3, 1, 44100, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* wide : {"/W", "/wide"}) {
      TemporaryDirectory dir;
      dir.writeFile("in.wav", text(test_support::wavFile({c.fmt, data})));
      RunResult result = run(dir, {"in.wav", "out.wav", wide});
      EXPECT_EQ(result.output, NO_SOUND);
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
    }
  }
}

}  // namespace
