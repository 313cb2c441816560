// A destination that is the source itself, under whatever name, is refused right after the source
// has been read, before the mix and before anything is written: the recording keeps its bytes and
// nothing else appears beside it. Names cannot tell: `pad` and `pad.lp` name PAD.WAV by the
// extension rule, and another case, "./", "..", hard and symbolic links give one file other names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::BANNER;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::vector<int16_t> SAMPLES = test_support::noiseSamples(500);

std::string ewsRecording() {
  return test_support::text(
      test_support::ewsFile({test_support::parmChunk(test_support::countingWords(0x0100)),
                             test_support::chunk("BODY", test_support::le16s(SAMPLES))}));
}

enum class Made { NOTHING, HARD_LINK, SYMBOLIC_LINK, LINKED_SOURCE };

struct SameFileCase {
  const char* what;
  const char* recording;  // the file on disk, holding the source
  Made made;              // and "other.wav" beside it: a link to it, or the source as a link
  std::string from;
  std::string to;
  std::string shownSource;  // the names as the messages show them
  std::string shownDestination;
};

TEST(SameFile, DestinationThatIsTheSourceIsRefusedBeforeTheMix) {
  const SameFileCase cases[] = {
      {"the same name", "pad.wav", Made::NOTHING, "pad.wav", "pad.wav", "PAD.WAV", "PAD.WAV"},
      {"in another case", "pad.wav", Made::NOTHING, "pad.wav", "Pad.Wav", "PAD.WAV", "PAD.WAV"},
      {"no extension", "pad.wav", Made::NOTHING, "pad.wav", "pad", "PAD.WAV", "PAD.WAV"},
      {"another extension", "pad.wav", Made::NOTHING, "pad.wav", "pad.lp", "PAD.WAV", "PAD.WAV"},
      {"through ./", "pad.wav", Made::NOTHING, "pad.wav", "./pad.wav", "PAD.WAV", "./PAD.WAV"},
      {"through a folder and ..", "snd/pad.wav", Made::NOTHING, "snd/pad.wav", "snd/../snd/pad.wav",
       "SND/PAD.WAV", "SND/../SND/PAD.WAV"},
      {"a hard link", "pad.wav", Made::HARD_LINK, "pad.wav", "other.wav", "PAD.WAV", "OTHER.WAV"},
      {"a symbolic link to the source", "pad.wav", Made::SYMBOLIC_LINK, "pad.wav", "other.wav",
       "PAD.WAV", "OTHER.WAV"},
      {"a source read through a symbolic link", "pad.wav", Made::LINKED_SOURCE, "other.wav",
       "pad.wav", "OTHER.WAV", "PAD.WAV"},
      {"an EWS source and destination", "pad.ews", Made::NOTHING, "pad.ews", "PAD.EWS", "PAD.EWS",
       "PAD.EWS"},
  };
  for (const SameFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    const std::string recording = std::string(c.recording).ends_with(".ews")
                                      ? ewsRecording()
                                      : test_support::monoWav(SAMPLES);
    ASSERT_TRUE(dir.writeFile(c.recording, recording));
    const std::filesystem::path other = dir.pathOf("other.wav");
    if (c.made == Made::HARD_LINK) {
      std::filesystem::create_hard_link(dir.pathOf(c.recording), other);
    } else if (c.made != Made::NOTHING) {
      std::filesystem::create_symlink(c.recording, other);
    }
    const Names before = dir.entries();
    RunResult result = runProgram(test_support::loopmixIn(dir, {c.from, c.to, "/T=3", "/S=64"}));
    EXPECT_EQ(result.output, BANNER + "  Reading " + c.shownSource + "\nUnable to open " +
                                 c.shownDestination + "\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.readFile(c.recording), recording);
    EXPECT_EQ(dir.entries(), before);
  }
}

// What is refused is the file, not a name or the bytes: a copy of the recording is another file,
// and is replaced as any destination is.
TEST(SameFile, ACopyOfTheSourceIsAnotherFile) {
  TemporaryDirectory dir;
  const std::string recording = test_support::monoWav(SAMPLES);
  ASSERT_TRUE(dir.writeFile("pad.wav", recording));
  ASSERT_TRUE(dir.writeFile("copy.wav", recording));
  RunResult result =
      runProgram(test_support::loopmixIn(dir, {"pad.wav", "copy.wav", "/T=3", "/S=64"}));
  EXPECT_EQ(result.output, test_support::completedRunOutput("PAD.WAV", 3, "COPY.WAV"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.readFile("pad.wav"), recording);
  EXPECT_NE(dir.readFile("copy.wav"), recording);
}

}  // namespace
