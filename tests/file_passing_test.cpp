// What passes from the source file to the destination file in a whole run: the parameters of an
// EWS source, the sample rate between WAV and EWS, the sample's name from the destination's name,
// and files found under names in another case. Every destination is compared whole, byte for byte,
// with one built from the reference loop (support/reference_loop.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample/parameter_block.h"
#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::chunk;
using test_support::completedRunOutput;
using test_support::countingWords;
using test_support::ewsFile;
using test_support::le16s;
using test_support::LoopSettings;
using test_support::monoWav;
using test_support::parmChunk;
using test_support::referenceLoop;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using test_support::text;

// Evenly spaced passes, so that every loop here is known without the clock.
const LoopSettings SETTINGS = {5, 300, false, true, 0};
const uint32_t LOOP_SAMPLES = 301;  // the loop and its closing sample

const std::vector<int16_t>& source() {
  static const std::vector<int16_t> samples = test_support::noiseSamples(700);
  return samples;
}

const std::vector<int16_t>& loop() {
  static const std::vector<int16_t> samples = referenceLoop(source(), SETTINGS);
  return samples;
}

RunResult run(const TemporaryDirectory& dir, const std::string& from, const std::string& to) {
  return runProgram(test_support::loopmixIn(dir, test_support::loopArguments(from, to, SETTINGS)));
}

// The bytes of an EWS file with a PARM chunk of words, as a source or as a destination.
std::string ewsSource(const std::vector<uint16_t>& words, const std::vector<int16_t>& samples) {
  return text(ewsFile({parmChunk(words), chunk("BODY", le16s(samples))}));
}

// The four words of a sample address: the byte offset 2 * index in 24 bits, its three bytes from
// the most significant one down, each in the high byte of a word, then a zero word.
void putAddress(std::vector<uint16_t>& words, size_t first, uint32_t index) {
  uint32_t offset = (2 * index) & 0xFFFFFF;
  words[first] = static_cast<uint16_t>((offset >> 16) << 8);
  words[first + 1] = static_cast<uint16_t>(((offset >> 8) & 0xFF) << 8);
  words[first + 2] = static_cast<uint16_t>((offset & 0xFF) << 8);
  words[first + 3] = 0;
}

// The 139 parameter words of a finished loop of sampleCount samples (the closing one included)
// named name: words as the source left them, with the name (12 characters, cut or padded with
// blanks, one in the high byte of each of words 0 to 11), the loop mode 0x0200, the sample and
// loop start at sample 0 and the sample and loop end at sample sampleCount - 1.
std::vector<uint16_t> loopParameters(std::vector<uint16_t> words, const std::string& name,
                                     uint32_t sampleCount) {
  for (size_t k = 0; k < 12; ++k) {
    unsigned char c = k < name.size() ? static_cast<unsigned char>(name[k]) : ' ';
    words[k] = static_cast<uint16_t>(c << 8);
  }
  words[114] = 0x0200;                      // loop mode: the loop is defined
  putAddress(words, 115, 0);                // sample start
  putAddress(words, 119, sampleCount - 1);  // sample end
  putAddress(words, 123, 0);                // loop start
  putAddress(words, 127, sampleCount - 1);  // loop end
  return words;
}

std::vector<uint16_t> defaultsWithPeriod(uint16_t periodWord) {
  std::vector<uint16_t> words(DEFAULT_PARAMETERS.begin(), DEFAULT_PARAMETERS.end());
  words[131] = periodWord;
  return words;
}

// An EWS destination of an EWS source keeps every word of the source's PARM chunk but the name,
// the loop mode and the four addresses; one of a WAV source has the defaults with the WAV's rate
// as its period. Both end in a closing sample equal to the first.
TEST(FilePassing, ParametersIntoAnEwsDestination) {
  struct Case {
    const char* what;
    std::string sourceName;
    std::string sourceBytes;
    std::vector<uint16_t> words;  // the destination's words, before the loop and name are set
  };
  const Case cases[] = {
      {"EWS source", "in.ews", ewsSource(countingWords(0x0100), source()), countingWords(0x0100)},
      {"EWS source with a zero period", "in.ews", ewsSource(defaultsWithPeriod(0x0000), source()),
       defaultsWithPeriod(0x0000)},
      {"WAV source at 44100 Hz", "in.wav", monoWav(source(), 44100), defaultsWithPeriod(0x0E00)},
      {"WAV source at 8000 Hz", "in.wav", monoWav(source(), 8000), defaultsWithPeriod(0x4E00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile(c.sourceName, c.sourceBytes);
    RunResult result = run(dir, c.sourceName, "loop.ews");
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::optional<std::string> written = dir.readFile("LOOP.EWS");
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written == ewsSource(loopParameters(c.words, "LOOP", LOOP_SAMPLES), loop()));
    // The closing sample (the file's last two bytes) repeats sample 0 (right after the headers).
    ASSERT_EQ(written->size(), 302u + 2 * LOOP_SAMPLES);
    EXPECT_EQ(written->substr(written->size() - 2), written->substr(302, 2));
  }
}

// A WAV destination keeps only the rate: the period's ticks of 1.6 us, rounded; a period of 0
// cannot be a rate and is written as the default period's 29762 Hz.
TEST(FilePassing, RateIntoAWavDestination) {
  struct Case {
    uint16_t periodWord;
    uint32_t rate;
  };
  const Case cases[] = {
      {0x0E00, 44643}, {0x1500, 29762},  {0x1C7F, 22321},  // the low byte is not part of it
      {0xFF00, 2451},  {0x0100, 625000}, {0x0000, 29762},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.periodWord);
    TemporaryDirectory dir;
    dir.writeFile("in.ews", ewsSource(defaultsWithPeriod(c.periodWord), source()));
    RunResult result = run(dir, "in.ews", "loop.wav");
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(dir.readFile("LOOP.WAV") == monoWav(loop(), c.rate));
  }
}

struct SampleNameCase {
  std::string argument;
  std::string writtenAs;  // the file in the test's directory
  std::string name;
};

void expectSampleNames(const std::vector<SampleNameCase>& cases) {
  for (const SampleNameCase& c : cases) {
    SCOPED_TRACE(c.argument);
    TemporaryDirectory dir;
    dir.makeDirectory("sub");
    dir.writeFile("in.wav", monoWav(source()));
    RunResult result = run(dir, "in.wav", c.argument);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::string shown =
        c.writtenAs.substr(0, 4) == "sub/" ? "SUB/" + c.writtenAs.substr(4) : c.writtenAs;
    EXPECT_EQ(result.output, completedRunOutput("IN.WAV", 5, shown));
    EXPECT_TRUE(
        dir.readFile(c.writtenAs) ==
        ewsSource(loopParameters(defaultsWithPeriod(0x1C00), c.name, LOOP_SAMPLES), loop()));
  }
}

// The sample's name is the destination's base name, uppercased and without directory or drive,
// cut or padded to 12 characters; names are not cut to 8.3.
TEST(FilePassing, SampleNameFromTheDestination) {
  expectSampleNames({
      {"out.ews", "OUT.EWS", "OUT"},
      {"mylongname.ews", "MYLONGNAME.EWS", "MYLONGNAME  "},
      {"abcdefghijklmno.ews", "ABCDEFGHIJKLMNO.EWS", "ABCDEFGHIJKL"},
      {"sub/loop.ews", "sub/LOOP.EWS", "LOOP"},
      {".ews", ".EWS", ""},
  });
}

// On POSIX a leading "c:" is a drive for the sample's name and stays part of the file's name.
TEST(FilePassing, SampleNameOfADriveLikeName) {
  SKIP_UNLESS_POSIX_PROGRAM("a name that begins with c: but names no drive");
  expectSampleNames({{"c:loop.ews", "C:LOOP.EWS", "LOOP"}});
}

struct CaseOnDiskCase {
  const char* what;
  std::vector<std::string> sources;  // the source, then files that must not be read
  std::vector<std::string> earlier;  // files there before, not sources
  std::string from;
  std::string to;
  std::string reading;  // the names the program shows
  std::string writing;
  std::string written;  // the file that holds the loop afterwards
  std::vector<std::string> entries;
};

void expectFoundInAnotherCase(const std::vector<CaseOnDiskCase>& cases) {
  for (const CaseOnDiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile(c.sources[0], monoWav(source()));
    for (size_t i = 1; i < c.sources.size(); ++i) {
      dir.writeFile(c.sources[i], monoWav(test_support::noiseSamples(50)));
    }
    for (const std::string& name : c.earlier) dir.writeFile(name, "earlier");
    RunResult result = run(dir, c.from, c.to);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output, completedRunOutput(c.reading, 5, c.writing));
    EXPECT_TRUE(dir.readFile(c.written) == monoWav(loop(), 22321));
    EXPECT_EQ(dir.entries(), c.entries);
  }
}

// Names are uppercased, and files are found without regard to case, part by part. An existing
// destination is replaced under its own name.
TEST(FilePassing, NamesInAnotherCaseOnDisk) {
  expectFoundInAnotherCase({
      {"source in small letters",
       {"pad.wav"},
       {},
       "PAD.WAV",
       "loop",
       "PAD.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "pad.wav"}},
      {"directory and source in mixed case",
       {"Snd/Pad.Wav"},
       {},
       "snd/pad.wav",
       "loop.wav",
       "SND/PAD.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "Snd"}},
      {"existing destination in small letters is replaced",
       {"pad.wav"},
       {"out.wav"},
       "pad.wav",
       "out.wav",
       "PAD.WAV",
       "OUT.WAV",
       "out.wav",
       {"out.wav", "pad.wav"}},
      {"a backslash between directory and name",
       {"snd/pad.wav"},
       {},
       "snd\\pad.wav",
       "loop.wav",
       "SND\\PAD.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "snd"}},
      {"a long name whose extension is replaced, not cut",
       {"longfilename.wav"},
       {},
       "longfilename.wave",
       "loop.wav",
       "LONGFILENAME.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "longfilename.wav"}},
  });
}

// Names hold any characters (bytes of UTF-8 on POSIX, UTF-16 on Windows): one beyond ASCII reaches
// the file it names, and only a to z are uppercased.
TEST(FilePassing, NamesBeyondAscii) {
  TemporaryDirectory dir;
  dir.writeFile("\xC3\xA9t\xC3\xA9.wav", monoWav(source()));  // été.wav
  RunResult result = run(dir, "\xC3\xA9t\xC3\xA9.wav", "\xC3\xA4rger.wav");
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(result.output, completedRunOutput("\xC3\xA9T\xC3\xA9.WAV", 5, "\xC3\xA4RGER.WAV"));
  EXPECT_TRUE(dir.readFile("\xC3\xA4RGER.WAV") == monoWav(loop(), 22321));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"\xC3\xA4RGER.WAV", "\xC3\xA9t\xC3\xA9.wav"}));
}

// Where the file system tells names in another case apart, the program finds them itself: a part
// that exists as written is used as written, otherwise the first entry in byte order that
// differs only in case. A leading "c:" is part of a POSIX name.
TEST(FilePassing, NamesThatDifferOnlyInCaseSideBySide) {
  SKIP_UNLESS_POSIX_PROGRAM(
      "names that differ only in case side by side, and a name that begins with c: but names "
      "no drive");
  expectFoundInAnotherCase({
      {"several matches: the first in byte order",
       {"Pad.wav", "pad.WAV", "pad.wav"},
       {},
       "pad.wav",
       "loop.wav",
       "PAD.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "Pad.wav", "pad.WAV", "pad.wav"}},
      {"a name as written is used as written",
       {"PAD.WAV", "Pad.wav"},
       {},
       "pad.wav",
       "loop.wav",
       "PAD.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "PAD.WAV", "Pad.wav"}},
      {"a drive-like name found in another case",
       {"c:pad.wav"},
       {},
       "C:PAD.WAV",
       "loop.wav",
       "C:PAD.WAV",
       "LOOP.WAV",
       "LOOP.WAV",
       {"LOOP.WAV", "c:pad.wav"}},
  });
}

}  // namespace
