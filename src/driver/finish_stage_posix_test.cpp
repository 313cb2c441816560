// The finish stage on intermediate files that the mix stage did not leave whole. A whole run cannot
// be stopped between its mix and its finish, so the stage runs here on its own, in a child process
// (it ends the process when it fails) working in a directory of its own.
#include "driver/finish_stage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "platform/console.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"

namespace {

using test_support::Bytes;
using test_support::le32;
using test_support::tapeFile;

struct Finished {
  int exitCode;
  std::string output;
};

// Runs the finish stage in dir for the destination to (a WAV file), with TEMP.TAP holding tape
// (none when it is empty).
Finished finishWith(const test_support::TemporaryDirectory& dir, const std::optional<Bytes>& tape,
                    const char* to = "OUT.WAV") {
  if (tape.has_value()) dir.writeFile("TEMP.TAP", std::string(tape->begin(), tape->end()));
  test_support::CapturedChild child = test_support::runCapturingOutput([&] {
    test_support::ScopedWorkingDirectory inside(dir.path());
    destination = PathName(String(to));
    destinationIsWav = 1;
    finishStage();
    platform::flushConsole();
    return 0;
  });
  return {test_support::exitCode(child.status), child.output};
}

// A TAPE file that is not whole would put the source, or a loop cut short, into the destination:
// the stage refuses it and leaves it for a look. A whole one becomes the loop: the upper half of
// each record, then a closing copy of the first sample, at the default rate; bytes after the
// records that the length promises are not read.
TEST(FinishStageTest, IntermediateFiles) {
  Bytes whole = tapeFile({0x00010000, -65536, 0x7FFFFFFF});
  const std::string refused = "Unable to read TEMP.TAP\n";
  struct Case {
    const char* what;
    std::optional<Bytes> tape;  // none: no TEMP.TAP
    std::string output;
    std::vector<int16_t> loop;  // empty: the stage fails and writes nothing
  };
  const Case cases[] = {
      {"three records", whole, "  Writing OUT.WAV\n", {1, -1, 32767, 1}},
      {"a length of 10: two records and two bytes more",
       test_support::join({test_support::bytesOf("TAPE"), le32(10), le32(0x00020000),
                           le32(0xFFFD0000), test_support::bytesOf("xy")}),
       "  Writing OUT.WAV\n",
       {2, -3, 2}},
      {"no TEMP.TAP", std::nullopt, "Unable to open TEMP.TAP\n", {}},
      {"another magic",
       test_support::changed(whole, 0, test_support::bytesOf("TAPX")),
       refused,
       {}},
      {"the last record cut short", test_support::shrunkBy(whole, 1), refused, {}},
      {"no records, though the length promises three", test_support::cutTo(whole, 8), refused, {}},
      {"the magic alone", test_support::cutTo(whole, 4), refused, {}},
      {"an empty file", Bytes{}, refused, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TemporaryDirectory dir;
    Finished finished = finishWith(dir, c.tape);
    EXPECT_EQ(finished.output, c.output);
    if (c.loop.empty()) {
      EXPECT_EQ(finished.exitCode, 1);
      EXPECT_EQ(dir.entries(),
                c.tape ? std::vector<std::string>{"TEMP.TAP"} : std::vector<std::string>{});
    } else {
      EXPECT_EQ(finished.exitCode, 0);
      EXPECT_TRUE(dir.readFile("OUT.WAV") == test_support::monoWav(c.loop, 29762));
    }
  }
}

// The run looks at the destination before it mixes, but the folder may change while it mixes: the
// stage still refuses a destination it cannot create, before "  Writing ", and leaves TEMP.TAP
// whole for a look.
TEST(FinishStageTest, DestinationThatCannotBeCreatedAfterAll) {
  Bytes tape = tapeFile({0x00010000, -65536, 0x7FFFFFFF});
  struct Case {
    const char* what;
    const char* directory;  // made in the scratch folder first, or null
    const char* to;
  };
  const Case cases[] = {
      {"its folder gone", nullptr, "GONE/OUT.WAV"},
      {"a folder of that name come", "OUT.WAV", "OUT.WAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TemporaryDirectory dir;
    if (c.directory != nullptr) dir.makeDirectory(c.directory);
    Finished finished = finishWith(dir, tape, c.to);
    EXPECT_EQ(finished.output, std::string("Unable to open ") + c.to + "\n");
    EXPECT_EQ(finished.exitCode, 1);
    EXPECT_TRUE(dir.readFile("TEMP.TAP") == std::string(tape.begin(), tape.end()));
  }
}

}  // namespace
