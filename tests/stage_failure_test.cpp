// Runs that end because a file cannot be used: the source cannot be opened or holds no sound, the
// destination or the intermediate file cannot be created. Each prints exactly its message after
// what came before it, ends with exit code 1 and leaves TEMP.TAP only when the mix had written it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::BANNER;
using test_support::Bytes;
using test_support::chunk;
using test_support::ewsFile;
using test_support::fmtChunk;
using test_support::le16s;
using test_support::parmChunk;
using test_support::progressLines;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using test_support::text;
using test_support::wavFile;

const std::vector<int16_t> SOURCE = test_support::noiseSamples(500);

// Two evenly spaced passes into 64 cells: the intermediate file such a run leaves is known.
const std::vector<std::string> OPTIONS = {"/R", "/T=2", "/S=64"};

// What a run prints up to the finish stage.
const std::string MIXED = "  Reading IN.WAV\n" + progressLines(2) + "  Normalizing gain\n";

RunResult run(const TemporaryDirectory& dir, const std::string& from, const std::string& to,
              std::vector<std::string> options = OPTIONS) {
  std::vector<std::string> arguments = {from, to};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return runProgram(test_support::loopmixIn(dir, arguments));
}

struct UnopenedCase {
  const char* what;
  std::vector<std::string> directories;
  std::vector<std::string> files;  // each holds a good source
  std::string from;
  std::string message;
};

void expectSourceUnopened(const std::vector<UnopenedCase>& cases) {
  for (const UnopenedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    for (const std::string& name : c.directories) dir.makeDirectory(name);
    for (const std::string& name : c.files) dir.writeFile(name, test_support::monoWav(SOURCE));
    std::vector<std::string> before = dir.entries();
    RunResult result = run(dir, c.from, "out.wav");
    EXPECT_EQ(result.output, BANNER + c.message);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.entries(), before);
  }
}

TEST(StageFailure, SourceCannotBeOpened) {
  expectSourceUnopened({
      {"no such file", {}, {}, "in.wav", "Unable to open IN.WAV\n"},
      {"no such directory", {}, {}, "snd/in.wav", "Unable to open SND/IN.WAV\n"},
      {"a directory", {"IN.WAV"}, {}, "in.wav", "Unable to open IN.WAV\n"},
      {"a directory in small letters", {"in.wav"}, {}, "in.wav", "Unable to open IN.WAV\n"},
  });
}

// The name exists as written, so a file that matches it in another case is not taken.
TEST(StageFailure, SourceThatIsADirectoryBesideAFileInAnotherCase) {
  SKIP_UNLESS_POSIX_PROGRAM("names that differ only in case side by side");
  expectSourceUnopened({{"a directory beside a file of that name in small letters",
                         {"IN.WAV"},
                         {"in.wav"},
                         "in.wav",
                         "Unable to open IN.WAV\n"}});
}

// A source from which its reader takes no samples ends the run right after it is closed, before
// the mix: no loop of silence.
TEST(StageFailure, SourceWithoutSound) {
  Bytes samples = le16s(std::vector<int16_t>{1, -2, 3, -4});
  struct Case {
    const char* what;
    std::string name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"a WAV file named as EWS", "in.ews",
       wavFile({fmtChunk(1, 1, 8000, 16), chunk("data", samples)})},
      {"an EWS file named as WAV", "in.wav", ewsFile({chunk("BODY", samples)})},
      {"an empty file", "in.wav", {}},
      {"format tag 3", "in.wav", wavFile({fmtChunk(3, 1, 8000, 32), chunk("data", samples)})},
      {"24 bits only", "in.wav", wavFile({fmtChunk(1, 1, 8000, 24), chunk("data", samples)})},
      {"an empty data chunk", "in.wav", wavFile({fmtChunk(1, 1, 8000, 16), chunk("data", {})})},
      {"a data chunk before its fmt chunk", "in.wav",
       wavFile({chunk("data", samples), fmtChunk(1, 1, 8000, 16)})},
      {"an EWS file without BODY", "in.ews", ewsFile({parmChunk(test_support::countingWords(1))})},
      {"an empty BODY chunk", "in.ews", ewsFile({chunk("BODY", {})})},
      {"a BODY chunk of one byte", "in.ews", ewsFile({chunk("BODY", {7})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile(c.name, text(c.bytes));
    std::string shown = c.name == "in.ews" ? "IN.EWS" : "IN.WAV";
    RunResult result = run(dir, c.name, "out.wav");
    EXPECT_EQ(result.output, BANNER + "  Reading " + shown + "\nNo sound data in " + shown + "\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{c.name});
  }
  // With "/M" the message comes where the second memory line would.
  TemporaryDirectory dir;
  dir.writeFile("in.wav", text(cases[3].bytes));
  RunResult result = run(dir, "in.wav", "out.wav", {"/M"});
  EXPECT_EQ(test_support::maskMemoryLines(result.output),
            BANNER + "<memory>\n  Reading IN.WAV\nNo sound data in IN.WAV\n");
}

// A destination that cannot be created is found right after the source has been read, before the
// mix: the run ends there, with nothing made, TEMP.TAP included. (A user who may not write is in
// fault_injection_test.cpp; a destination that fails only after the mix, in
// finish_stage_posix_test.cpp.)
TEST(StageFailure, DestinationCannotBeCreated) {
  const std::string tooLong(300, 'A');
  struct Case {
    const char* what;
    std::vector<std::string> directories;
    std::vector<std::string> files;  // each holds a word
    std::string to;
    std::string message;
    bool readOnly = false;  // the files made read-only
  };
  const Case cases[] = {
      {"no such directory", {}, {}, "nodir/out.wav", "Unable to open NODIR/OUT.WAV\n"},
      {"a directory", {"OUT.WAV"}, {}, "out.wav", "Unable to open OUT.WAV\n"},
      {"a directory in small letters", {"out.ews"}, {}, "out.ews", "Unable to open OUT.EWS\n"},
      {"a file where its directory should be",
       {},
       {"LOOPS"},
       "loops/out.wav",
       "Unable to open LOOPS/OUT.WAV\n"},
      // More than the 255 characters that a name may have, on every file system of both systems.
      {"a name too long", {}, {}, tooLong, "Unable to open " + tooLong + ".WAV\n"},
  };
  std::vector<Case> rows(std::begin(cases), std::end(cases));
  // Root may write a read-only file, and a POSIX program run by root replaces it; the Windows
  // program refuses the read-only attribute whoever runs it. (A POSIX program run by another user
  // is in fault_injection_test.cpp, also where these tests run as root.)
  if (test_support::programForWindows() || ::geteuid() != 0) {
    rows.push_back(
        {"a read-only file", {}, {"OUT.WAV"}, "out.wav", "Unable to open OUT.WAV\n", true});
  }
  for (const Case& c : rows) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    for (const std::string& name : c.directories) dir.makeDirectory(name);
    for (const std::string& name : c.files) {
      dir.writeFile(name, "a word");
      if (c.readOnly) {
        ASSERT_EQ(::chmod(dir.pathOf(name).c_str(), 0444), 0);
      }
    }
    dir.writeFile("in.wav", test_support::monoWav(SOURCE));
    std::vector<std::string> before = dir.entries();
    RunResult result = run(dir, "in.wav", c.to);
    EXPECT_EQ(result.output, BANNER + "  Reading IN.WAV\n" + c.message);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.entries(), before);
    for (const std::string& name : c.files) EXPECT_EQ(dir.readFile(name), "a word");
  }
}

struct NotPlainCase {
  const char* what;
  std::string link;    // a symbolic link of this name to target
  std::string target;  // "" : a directory TEMP.TAP instead
  bool targetExists;
};

void expectTemporaryFileRefused(const std::vector<NotPlainCase>& cases) {
  for (const NotPlainCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile("in.wav", test_support::monoWav(SOURCE));
    if (c.target.empty()) {
      dir.makeDirectory("TEMP.TAP");
    } else {
      if (c.targetExists) dir.writeFile(c.target, "keep me");
      std::filesystem::create_symlink(c.target, dir.pathOf(c.link));
    }
    RunResult result = run(dir, "in.wav", "out.wav");
    EXPECT_EQ(result.output, BANNER + MIXED + "Unable to open temporary file");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(dir.exists("OUT.WAV"));
    if (c.target.empty()) continue;
    EXPECT_EQ(std::filesystem::read_symlink(dir.pathOf(c.link)), c.target);
    if (c.targetExists) {
      EXPECT_EQ(dir.readFile(c.target), "keep me");
    } else {
      EXPECT_FALSE(dir.exists(c.target));
    }
  }
}

// The intermediate file is never written into anything but a plain file of its own.
TEST(StageFailure, TemporaryFileThatIsADirectory) {
  expectTemporaryFileRefused({{"a directory", "", "", false}});
}

// Nor through a symbolic link, and what it leads to is neither written nor deleted. The Windows
// program under wine meets the links made here as the host's, which wine opens as what they lead
// to. (The Windows program's own reparse points are planted by its unit tests, where the system
// lets them be made.)
TEST(StageFailure, TemporaryFileThatIsALink) {
  expectTemporaryFileRefused({
      {"a link to a file", "TEMP.TAP", "precious", true},
      {"a link in small letters", "temp.tap", "precious", true},
      {"a link to nothing", "TEMP.TAP", "created", false},
  });
}

}  // namespace
