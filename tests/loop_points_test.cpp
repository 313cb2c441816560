// Whole runs with /L: a WAV loop that carries its loop points in a "smpl" chunk, checked byte for
// byte against the reference loop, and played by its own points as a sampler plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "sample/parameter_block.h"
#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_peers.h"
#include "support/sound_samples.h"

namespace {

using test_support::Bytes;
using test_support::chunk;
using test_support::fmtChunk;
using test_support::le16s;
using test_support::LoopSettings;
using test_support::monoWav;
using test_support::referenceLoop;
using test_support::RunResult;
using test_support::samplerChunk;
using test_support::TemporaryDirectory;
using test_support::text;
using test_support::wavFile;

// Evenly spaced passes, so that every loop here is known without the clock.
const std::vector<std::string> OPTIONS = {"/R", "/T=5", "/S=300"};
const LoopSettings SETTINGS = {5, 300, false, true, 0};

const std::vector<int16_t>& source() {
  static const std::vector<int16_t> samples = test_support::noiseSamples(700);
  return samples;
}

RunResult run(const TemporaryDirectory& dir, std::vector<std::string> arguments) {
  return runProgram(test_support::loopmixIn(dir, std::move(arguments)));
}

std::vector<std::string> withOptions(std::vector<std::string> arguments,
                                     const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), OPTIONS.begin(), OPTIONS.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The mono 16-bit WAV loop with its "smpl" chunk after the data: one loop over every sample but the
// closing one.
std::string loopWithPoints(const std::vector<int16_t>& loop, uint32_t rate, uint32_t periodNs,
                           uint32_t note, uint32_t fraction) {
  const uint32_t last = static_cast<uint32_t>(loop.size()) - 2;
  return text(wavFile({fmtChunk(1, 1, rate, 16), chunk("data", le16s(loop)),
                       samplerChunk(periodNs, note, fraction, 0, last)}));
}

TEST(LoopPoints, AWavLoopGetsItsSamplerChunk) {
  const std::vector<int16_t> loop = referenceLoop(source(), SETTINGS);
  const std::string plain = monoWav(source());
  const std::string tuned = text(wavFile({fmtChunk(1, 1, 22050, 16), chunk("data", le16s(source())),
                                          samplerChunk(45351, 67, 0x80000000, 100, 200)}));
  const std::vector<uint16_t> defaults(DEFAULT_PARAMETERS.begin(), DEFAULT_PARAMETERS.end());
  const std::string ews = text(
      test_support::ewsFile({test_support::parmChunk(defaults), chunk("BODY", le16s(source()))}));
  const struct {
    const char* what;
    std::string source;
    const char* name;  // the source's, as typed
    std::vector<std::string> options;
    std::string loop;
  } cases[] = {
      // 22050 Hz travels as 28 ticks: 22321 Hz, a period of 44800.86 ns.
      {"a plain source: middle C",
       plain,
       "in.wav",
       {"/L"},
       loopWithPoints(loop, 22321, 44801, 60, 0)},
      {"any case, any letters after the L",
       plain,
       "in.wav",
       {"/loop", "/l"},
       loopWithPoints(loop, 22321, 44801, 60, 0)},
      {"the source's unity note and fraction pass to the loop",
       tuned,
       "in.wav",
       {"/L"},
       loopWithPoints(loop, 22321, 44801, 67, 0x80000000)},
      {"without /L the source's smpl chunk is not carried",
       tuned,
       "in.wav",
       {},
       monoWav(loop, 22321)},
      // The default period of 21 ticks: 29762 Hz, 33599.89 ns.
      {"an EWS source has no unity note: middle C",
       ews,
       "in.ews",
       {"/L"},
       loopWithPoints(loop, 29762, 33600, 60, 0)},
      {"/W changes nothing for a 16-bit source",
       plain,
       "in.wav",
       {"/W", "/L"},
       loopWithPoints(loop, 22321, 44801, 60, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile(c.name, c.source);
    RunResult result = run(dir, withOptions({c.name, "loop.wav"}, c.options));
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::string shown = c.name;
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(result.output, test_support::completedRunOutput(shown, 5, "LOOP.WAV"));
    EXPECT_TRUE(dir.readFile("LOOP.WAV") == c.loop);
  }
}

// An EWS loop holds its loop points in its parameters already: /L changes none of its bytes.
TEST(LoopPoints, AnEwsLoopIsTheSameWithAndWithout) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(source()));
  ASSERT_EQ(run(dir, withOptions({"in.wav", "plain.ews"}, {})).exitStatus, 0);
  ASSERT_EQ(run(dir, withOptions({"in.wav", "looped.ews"}, {"/L"})).exitStatus, 0);
  const std::optional<std::string> plain = dir.readFile("PLAIN.EWS");
  std::optional<std::string> looped = dir.readFile("LOOPED.EWS");
  ASSERT_TRUE(plain.has_value() && looped.has_value());
  // The sample's name, from the destination's, is the one difference: words 0 to 11 of PARM.
  std::string name = "PLAIN       ";
  for (size_t i = 0; i < name.size(); ++i) (*looped)[16 + 2 * i + 1] = name[i];
  EXPECT_TRUE(*plain == *looped);
}

// The largest second difference x[i-1] - 2 x[i] + x[i+1] of laps of the loop played one after the
// other, at the seams between them and everywhere else: a click at the seam shows as a second
// difference far beyond those of the sound around it.
struct Curvature {
  int64_t seams = 0;
  int64_t elsewhere = 0;
};

Curvature curvatureOfLaps(const std::vector<int16_t>& lap, int laps) {
  std::vector<int64_t> played;
  for (int k = 0; k < laps; ++k) played.insert(played.end(), lap.begin(), lap.end());
  Curvature curvature;
  for (size_t i = 1; i + 1 < played.size(); ++i) {
    const int64_t second = std::llabs(played[i - 1] - 2 * played[i] + played[i + 1]);
    const size_t inLap = i % lap.size();
    int64_t& largest =
        inLap == 0 || inLap == lap.size() - 1 ? curvature.seams : curvature.elsewhere;
    largest = std::max(largest, second);
  }
  return curvature;
}

// A sampler that loops by the file's points plays the loop without a seam: three laps of it, as
// libsndfile reads the points and the samples, bend no more at their joins than anywhere else.
// The whole file looped, the closing sample too, plays that sample twice and bends sharply there.
TEST(LoopPoints, PlayedByItsPointsTheLoopHasNoSeam) {
  if (!test_support::libsndfileAvailable()) GTEST_SKIP() << test_support::LIBSNDFILE_MISSING;
  // Two tones whose periods (64 and 160 samples) divide the loop of 10240: each pass lays whole
  // periods around it, so the mix is a smooth sound that the loop's seam must not break.
  std::vector<int16_t> tones(20480);
  for (size_t i = 0; i < tones.size(); ++i) {
    const double t = static_cast<double>(i);
    const double turn = 2 * std::numbers::pi * t;
    tones[i] = static_cast<int16_t>(
        std::lround(9000 * std::sin(turn / 64) + 6000 * std::sin(turn / 160 + 1)));
  }
  TemporaryDirectory dir;
  dir.writeFile("tones.wav", monoWav(tones, 44100));
  RunResult result = run(dir, {"tones.wav", "loop.wav", "/L"});
  ASSERT_EQ(result.exitStatus, 0) << result.output;

  const std::string path = dir.path() + "/LOOP.WAV";
  const test_support::PeerInstrument instrument = test_support::instrumentWithLibsndfile(path);
  const std::vector<int16_t> frames = test_support::decodeWithLibsndfile(path).frames;
  ASSERT_EQ(frames.size(), 10241u);
  ASSERT_EQ(instrument.loops.size(), 1u);
  const test_support::PeerLoop& loop = instrument.loops[0];
  ASSERT_TRUE(loop.forward);
  ASSERT_LT(loop.start, loop.end);
  ASSERT_LE(loop.end, frames.size());
  const std::vector<int16_t> lap(frames.begin() + loop.start, frames.begin() + loop.end);
  EXPECT_EQ(lap.size(), 10240u);

  const Curvature byPoints = curvatureOfLaps(lap, 3);
  EXPECT_LE(byPoints.seams, byPoints.elsewhere)
      << "seams " << byPoints.seams << ", elsewhere " << byPoints.elsewhere;
  const Curvature wholeFile = curvatureOfLaps(frames, 3);
  EXPECT_GT(wholeFile.seams, 4 * wholeFile.elsewhere)
      << "seams " << wholeFile.seams << ", elsewhere " << wholeFile.elsewhere;
}

}  // namespace
