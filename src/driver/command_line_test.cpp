#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "text/text_string.h"

namespace {

// The settings of a run, in the order they are declared.
struct Settings {
  int16_t sourceIsWav = 0;
  int16_t destinationIsWav = 0;
  int16_t addNextPass = 1;
  uint16_t mixTimes = 100;
  uint32_t destinationSize = 10240;
  int16_t randomMixing = 1;
  int16_t zeroCorrection = 1;
  int16_t memoryInfo = 0;
  int16_t literalPasses = 0;
  int16_t loopPoints = 0;
  int16_t wideSources = 0;
  bool operator==(const Settings&) const = default;
};

Settings current() {
  return {sourceIsWav,     destinationIsWav, addNextPass,    mixTimes,
          destinationSize, randomMixing,     zeroCorrection, memoryInfo,
          literalPasses,   loopPoints,       wideSources};
}

std::ostream& operator<<(std::ostream& out, const Settings& s) {
  return out << "wav " << s.sourceIsWav << "/" << s.destinationIsWav << " add " << s.addNextPass
             << " T=" << s.mixTimes << " S=" << s.destinationSize << " R" << s.randomMixing << " Z"
             << s.zeroCorrection << " M" << s.memoryInfo << " literal " << s.literalPasses << " L"
             << s.loopPoints << " W" << s.wideSources;
}

// The settings are constant-initialized, so this copy, made while the test program starts, holds
// the values that a run begins with.
const Settings AT_PROGRAM_START = current();

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { resetCommandLine(); }
  void TearDown() override { resetCommandLine(); }

  // Reads the arguments after a program name.
  static bool read(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv = {"loopmix"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return readCommandLine(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(CommandLineTest, SettingsStartAtTheirInitialValues) {
  EXPECT_EQ(AT_PROGRAM_START, Settings{});
  EXPECT_EQ(current(), Settings{});  // and reset brings them back
  EXPECT_EQ(source.path.chars, nullptr);
  EXPECT_EQ(destination.path.chars, nullptr);
}

TEST_F(CommandLineTest, FileNamesAreUppercasedAndGetTheirExtension) {
  // A directory that ends the name gets the host's separator before the extension.
  const std::string up = std::string("SND/..") + (LOOPMIX_ON_WINDOWS ? "\\" : "/") + ".WAV";
  struct Case {
    const char* typed;
    const char* path;  // after uppercasing and the extension rule
    int16_t isWav;
  };
  const Case cases[] = {
      {"in.wav", "IN.WAV", 1},
      {"in.ews", "IN.EWS", 0},  // stays as typed, uppercased
      {"In.EwS", "IN.EWS", 0},
      {"out.xyz", "OUT.WAV", 1},  // every other extension becomes .WAV
      {"out", "OUT.WAV", 1},      // a missing one is added
      {"out.", "OUT.WAV", 1},
      {"longfilename.wave", "LONGFILENAME.WAV", 1},
      {"mylongname.ews", "MYLONGNAME.EWS", 0},
      {"c:loop.ews", "C:LOOP.EWS", 0},
      {"c:\\snd\\a1", "C:\\SND\\A1.WAV", 1},
      {"/home/me/snd/pad.wav", "/HOME/ME/SND/PAD.WAV", 1},
      {"snd.ews/pad", "SND.EWS/PAD.WAV", 1},  // only the last component has the extension
      {"  lead", "  LEAD.WAV", 1},            // leading blanks kept
      {".ews", ".EWS", 0},
      {"snd/..", up.c_str(), 1},
      {"\xE9t\xE9.wav", "\xE9T\xE9.WAV", 1},  // bytes from 128 up are not letters
      {"", ".WAV", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    resetCommandLine();
    ASSERT_TRUE(read({c.typed, c.typed}));
    EXPECT_EQ(source.path.view(), c.path);
    EXPECT_EQ(destination.path.view(), c.path);
    EXPECT_EQ(sourceIsWav, c.isWav);
    EXPECT_EQ(destinationIsWav, c.isWav);
  }
}

TEST_F(CommandLineTest, EachNameHasItsOwnFlag) {
  ASSERT_TRUE(read({"in.wav", "out.ews"}));
  EXPECT_EQ(sourceIsWav, 1);
  EXPECT_EQ(destinationIsWav, 0);
  EXPECT_EQ(destination.name.view(), "OUT");
  EXPECT_EQ(destination.ext.view(), ".EWS");
}

TEST_F(CommandLineTest, GoodOptionsSetTheirSetting) {
  struct Case {
    std::vector<std::string> options;
    Settings expected;
  };
  Settings wav;
  wav.sourceIsWav = wav.destinationIsWav = 1;
  auto with = [&wav](auto change) {
    Settings s = wav;
    change(s);
    return s;
  };
  const Case cases[] = {
      {{}, wav},
      {{"/m"}, with([](Settings& s) { s.memoryInfo = 1; })},
      {{"/MEMORY"}, with([](Settings& s) { s.memoryInfo = 1; })},  // the rest is ignored
      {{"/r"}, with([](Settings& s) { s.randomMixing = 0; })},
      {{"/Zero"}, with([](Settings& s) { s.zeroCorrection = 0; })},
      {{"/t=50"}, with([](Settings& s) { s.mixTimes = 50; })},
      {{"/T=12X"}, with([](Settings& s) { s.mixTimes = 12; })},  // digits up to a non-digit
      {{"/T=+5"}, with([](Settings& s) { s.mixTimes = 5; })},
      {{"/T= 7"}, with([](Settings& s) { s.mixTimes = 7; })},  // blanks before the number
      {{"/T=65535"}, with([](Settings& s) { s.mixTimes = 65535; })},
      {{"/T="}, wav},  // no number: the setting stays
      {{"/T=X"}, wav},
      {{"/s=44100"}, with([](Settings& s) { s.destinationSize = 44100; })},
      {{"/S=1073741823"}, with([](Settings& s) { s.destinationSize = 1073741823; })},
      {{"/S=X"}, wav},
      {{"/T=5", "/T=9"}, with([](Settings& s) { s.mixTimes = 9; })},  // the last one wins
      {{"/T=5", "/T="}, with([](Settings& s) { s.mixTimes = 5; })},   // no number keeps the 5
      {{"/M", "/M", "/R", "/Z", "/S=1", "/T=1"}, with([](Settings& s) {
         s.memoryInfo = 1;
         s.randomMixing = 0;
         s.zeroCorrection = 0;
         s.destinationSize = 1;
         s.mixTimes = 1;
       })},
      // The two options of this program's own parse as the flags above do.
      {{"/L"}, with([](Settings& s) { s.loopPoints = 1; })},
      {{"/l"}, with([](Settings& s) { s.loopPoints = 1; })},
      {{"/LOOP"}, with([](Settings& s) { s.loopPoints = 1; })},
      {{"/loop=5"}, with([](Settings& s) { s.loopPoints = 1; })},  // no number is read
      {{"/W"}, with([](Settings& s) { s.wideSources = 1; })},
      {{"/wide"}, with([](Settings& s) { s.wideSources = 1; })},
      {{"/L", "/l", "/LOOP"}, with([](Settings& s) { s.loopPoints = 1; })},  // counts once
      {{"/W", "/L", "/T=7", "/w"}, with([](Settings& s) {
         s.wideSources = 1;
         s.loopPoints = 1;
         s.mixTimes = 7;
       })},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"in", "out"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(testing::PrintToString(c.options));
    resetCommandLine();
    EXPECT_TRUE(read(arguments));
    EXPECT_EQ(current(), c.expected);
  }
}

TEST_F(CommandLineTest, SyntaxErrors) {
  const std::vector<std::string> cases[] = {
      {},
      {"in"},
      {"in", "out", "/X"},
      {"in", "out", "/"},
      {"in", "out", "/T5"},
      {"in", "out", "/T=0"},
      {"in", "out", "/S=0"},
      {"in", "out", "/T=65536"},
      {"in", "out", "/S=1073741824"},
      {"in", "out", "/T=-1"},
      {"in", "out", "/T=99999999999999999999999"},
      {"in", "out", "M"},
      {"in", "out", ""},
      {std::string(String::MAX_LENGTH + 1, 'a'), "out"},
      {"in", "out", "/M" + std::string(String::MAX_LENGTH - 1, 'x')},
      // The extension rule would make the name longer than a String holds.
      {std::string(String::MAX_LENGTH - 3, 'a'), "out"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments).substr(0, 80));
    resetCommandLine();
    EXPECT_FALSE(read(arguments));
  }
}

// Every letter but the seven options' stays an error, as does any other character after the "/".
TEST_F(CommandLineTest, OtherLettersStayErrors) {
  const std::string options = "LMRSTWZ";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (char typed : {letter, static_cast<char>(letter - 'A' + 'a')}) {
      const std::string option = std::string("/") + typed;
      SCOPED_TRACE(option);
      resetCommandLine();
      const bool known = options.find(letter) != std::string::npos;
      // T and S need their "=", which the bare letter lacks.
      EXPECT_EQ(read({"in", "out", option}), known && letter != 'T' && letter != 'S');
    }
  }
  for (const char* option : {"/1", "/-L", "/ L", "//L", "/=W", "/\xC9"}) {
    SCOPED_TRACE(option);
    resetCommandLine();
    EXPECT_FALSE(read({"in", "out", option}));
    EXPECT_EQ(loopPoints, 0);
    EXPECT_EQ(wideSources, 0);
  }
}

TEST_F(CommandLineTest, LongestNamesThatFit) {
  std::string ews(String::MAX_LENGTH - 4, 'a');
  std::string wav(String::MAX_LENGTH - 4, 'b');
  ASSERT_TRUE(read({ews + ".ews", wav}));
  EXPECT_EQ(source.path.length, String::MAX_LENGTH);
  EXPECT_EQ(destination.path.length, String::MAX_LENGTH);
  EXPECT_EQ(destination.ext.view(), ".WAV");
}

TEST_F(CommandLineTest, AnOptionErrorDoesNotStopTheLine) {
  EXPECT_FALSE(read({"in", "out", "/X", "/M", "/T=0", "/S=77"}));
  EXPECT_EQ(memoryInfo, 1);
  EXPECT_EQ(destinationSize, 77u);
}

TEST_F(CommandLineTest, AnArgumentWithoutSlashEndsTheLine) {
  EXPECT_FALSE(read({"a", "b", "c", "/M", "/T=5"}));
  EXPECT_EQ(source.path.view(), "A.WAV");
  EXPECT_EQ(destination.path.view(), "B.WAV");
  EXPECT_EQ(memoryInfo, 0);
  EXPECT_EQ(mixTimes, DEFAULT_MIX_TIMES);
}

TEST_F(CommandLineTest, FewerThanTwoArgumentsAreNotLookedAt) {
  EXPECT_FALSE(read({"in"}));
  EXPECT_EQ(source.path.chars, nullptr);
}

// A sound dropped onto the program in Explorer is its source as a first argument is, and its loop
// goes beside it, named after it, of its kind; the options are the defaults.
TEST_F(CommandLineTest, ADroppedSoundAndItsLoopBesideIt) {
  struct Case {
    const char* dropped;
    const char* source;
    const char* destination;
    int16_t isWav;
  };
  const Case cases[] = {
      {"pad.wav", "PAD.WAV", "PADLOOP.WAV", 1},
      {"C:\\Users\\Me\\Music\\cello c2.wav", "C:\\USERS\\ME\\MUSIC\\CELLO C2.WAV",
       "C:\\USERS\\ME\\MUSIC\\CELLO C2LOOP.WAV", 1},
      {"snd/strings.ews", "SND/STRINGS.EWS", "SND/STRINGSLOOP.EWS", 0},
      {"snd/pad.aiff", "SND/PAD.WAV", "SND/PADLOOP.WAV", 1},  // the extension rule, as always
      {"take.2.wav", "TAKE.2.WAV", "TAKE.2LOOP.WAV", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    resetCommandLine();
    ASSERT_TRUE(readDroppedSource(c.dropped));
    EXPECT_EQ(source.path.view(), c.source);
    EXPECT_EQ(destination.path.view(), c.destination);
    EXPECT_EQ(sourceIsWav, c.isWav);
    EXPECT_EQ(destinationIsWav, c.isWav);
    Settings defaults;
    defaults.sourceIsWav = defaults.destinationIsWav = c.isWav;
    EXPECT_EQ(current(), defaults);
  }
  // The loop's name is the longest a String holds, and one more character is too long for it.
  const size_t fits = String::MAX_LENGTH - std::string("LOOP.WAV").size();
  EXPECT_TRUE(readDroppedSource((std::string(fits, 'A') + ".WAV").c_str()));
  EXPECT_EQ(destination.path.length, String::MAX_LENGTH);
  EXPECT_FALSE(readDroppedSource((std::string(fits + 1, 'A') + ".WAV").c_str()));
}

TEST_F(CommandLineTest, ResetPutsEverythingBack) {
  ASSERT_TRUE(read({"in", "out.ews", "/M", "/R", "/Z", "/T=5", "/S=9", "/L", "/W"}));
  addNextPass = 0;
  literalPasses = 1;
  resetCommandLine();
  EXPECT_EQ(current(), Settings{});
  EXPECT_EQ(source.path.chars, nullptr);
  EXPECT_EQ(destination.ext.chars, nullptr);
}

}  // namespace
