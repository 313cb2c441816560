// Runs that end because the machine refuses: a write that fails (a file size limit stands in for
// a full disk) or memory that cannot be had (an address-space limit stands in for a small
// machine). Each prints exactly its message, ends with exit code 1 and leaves no partial
// destination behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::BANNER;
using test_support::maskMemoryLines;
using test_support::ProgramRun;
using test_support::progressLines;
using test_support::RunResult;
using test_support::TemporaryDirectory;

const std::vector<int16_t> SOURCE = test_support::noiseSamples(500);

// With /S=10, TEMP.TAP is 48 bytes, a WAV loop 66 and an EWS loop 324; with /S=64, TEMP.TAP is
// 264 bytes. The limits below lie between.
TEST(WriteFailure, WritesBeyondTheFileSizeLimit) {
  struct Case {
    const char* what;
    std::string to;
    std::string size;
    uint64_t limit;
    std::string end;  // the output after "  Normalizing gain\n"
  };
  const Case cases[] = {
      {"a WAV destination", "out.wav", "/S=10", 56, "  Writing OUT.WAV\nUnable to write OUT.WAV\n"},
      {"an EWS destination", "out.ews", "/S=10", 200,
       "  Writing OUT.EWS\nUnable to write OUT.EWS\n"},
      {"the intermediate file", "out.wav", "/S=64", 100, "Unable to write TEMP.TAP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile("in.wav", test_support::monoWav(SOURCE));
    std::string earlier = c.to == "out.wav" ? "OUT.WAV" : "OUT.EWS";
    dir.writeFile(earlier, "the loop of an earlier run");
    ProgramRun program = test_support::loopmixIn(dir, {"in.wav", c.to, "/R", "/T=2", c.size});
    program.fileSizeLimit = c.limit;
    RunResult result = runProgram(program);
    EXPECT_EQ(result.output,
              BANNER + "  Reading IN.WAV\n" + progressLines(2) + "  Normalizing gain\n" + c.end);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.readFile(earlier), "the loop of an earlier run");
    // No temporary file of the destination is left; TEMP.TAP stays, even partly written.
    std::vector<std::string> expected = {earlier, "TEMP.TAP", "in.wav"};
    EXPECT_EQ(dir.entries(), expected);
  }
  // A destination that fails leaves TEMP.TAP whole.
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(SOURCE));
  ProgramRun program = test_support::loopmixIn(dir, {"in.wav", "out.wav", "/R", "/T=2", "/S=10"});
  program.fileSizeLimit = 56;
  ASSERT_EQ(runProgram(program).exitStatus, 1);
  EXPECT_TRUE(dir.readFile("TEMP.TAP") ==
              test_support::text(test_support::tapeFile(test_support::referenceCells(
                  SOURCE, test_support::LoopSettings{2, 10, false, true, 0}))));
}

// A shell's `ulimit -f` leaves SIGXFSZ at its default, which would end the program at the write
// that crosses the limit; the program ignores it, so the failed write is reported as any other.
TEST(WriteFailure, FileSizeLimitOfTheShell) {
  SKIP_UNLESS_POSIX_PROGRAM(
      "a POSIX program, which alone can ignore the SIGXFSZ that a shell's limit leaves to it");
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(SOURCE));
  ProgramRun program = test_support::loopmixIn(dir, {});
  program.program = "/bin/sh";
  program.launcher.clear();
  // One block of 512 bytes (or 1 KiB) is less than the 40968 bytes of TEMP.TAP for 10240 cells.
  program.arguments = {"-c", "ulimit -f 1 && exec " + test_support::programCommandLine() +
                                 " in.wav out.wav /R /T=2"};
  RunResult result = runProgram(program);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.output, BANNER + "  Reading IN.WAV\n" + progressLines(2) +
                               "  Normalizing gain\nUnable to write TEMP.TAP\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"TEMP.TAP", "in.wav"}));
}

// The program itself needs a few MiB; 64 MiB leave room for that and a small run, but not for
// 128 MiB of samples or cells.
constexpr uint64_t ADDRESS_SPACE = uint64_t{64} << 20;

ProgramRun limitedRun(const TemporaryDirectory& dir, std::vector<std::string> arguments) {
  ProgramRun program = test_support::loopmixIn(dir, std::move(arguments));
  program.addressSpaceLimit = ADDRESS_SPACE;
  return program;
}

// A WAV file of count 16-bit samples that takes no room on disk: a header, then a hole that
// reads as zeros.
void writeSparseWav(const TemporaryDirectory& dir, const std::string& name, uint32_t count) {
  test_support::Bytes header =
      test_support::wavFile({test_support::fmtChunk(1, 1, 8000, 16),
                             test_support::chunk("data", 2 * count, test_support::Bytes{})});
  header = test_support::changed32(header, 4, 36 + 2 * count);  // the RIFF length, as if whole
  dir.writeFile(name, test_support::text(header));
  std::filesystem::resize_file(dir.pathOf(name), header.size() + 2 * uint64_t{count});
}

TEST(WriteFailure, MemoryThatCannotBeHad) {
  SKIP_FOR_REASON(test_support::addressSpaceLimitUnfit());
  {
    // Address-space limits do not work with every build (a sanitizer reserves terabytes).
    TemporaryDirectory dir;
    dir.writeFile("in.wav", test_support::monoWav(SOURCE));
    RunResult probe = runProgram(limitedRun(dir, {"in.wav", "out.wav", "/T=2", "/S=64"}));
    if (probe.exitStatus != 0) {
      GTEST_SKIP() << "loopmix does not run within a " << (ADDRESS_SPACE >> 20)
                   << " MiB address space (a sanitizer build?): " << probe.output << probe.errors;
    }
  }
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;  // after the banner, memory lines masked
  };
  const Case cases[] = {
      // A loop of more than half the source: its samples are held as they are.
      {"the samples of a large source",
       {"big.wav", "out.wav", "/S=33554433"},
       "  Reading BIG.WAV\n"},
      {"the largest mix buffer", {"in.wav", "out.wav", "/S=1073741823"}, "  Reading IN.WAV\n"},
      {"a mix buffer of 128 MiB", {"in.wav", "out.wav", "/S=33554432"}, "  Reading IN.WAV\n"},
      // The buffer's memory is taken before the stage prints anything of its own.
      {"the mix buffer, with memory lines",
       {"in.wav", "out.wav", "/S=33554432", "/M"},
       "<memory>\n  Reading IN.WAV\n<memory>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile("in.wav", test_support::monoWav(SOURCE));
    if (c.arguments[0] == "big.wav") writeSparseWav(dir, "big.wav", 64u << 20);
    std::vector<std::string> before = dir.entries();
    RunResult result = runProgram(limitedRun(dir, c.arguments));
    EXPECT_EQ(maskMemoryLines(result.output), BANNER + c.output + "Insufficient memory\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.entries(), before);
  }
  // The same source under a short loop is folded onto it as it is read, and never held: the loop
  // is made within the same limit.
  TemporaryDirectory dir;
  writeSparseWav(dir, "big.wav", 64u << 20);
  RunResult result = runProgram(limitedRun(dir, {"big.wav", "out.wav"}));
  EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"OUT.WAV", "big.wav"}));
}

// Under a limit on the address space the memory lines show what the limit leaves, the figure by
// which a block is refused, not what the machine has free: a user who sees "Insufficient memory"
// can tell from "/M" how much there was.
TEST(WriteFailure, MemoryLinesShowWhatTheLimitLeaves) {
  SKIP_FOR_REASON(test_support::addressSpaceLimitUnfit());
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(SOURCE));
  RunResult result = runProgram(limitedRun(dir, {"in.wav", "out.wav", "/T=2", "/S=64", "/M"}));
  if (result.exitStatus != 0) {
    GTEST_SKIP() << "loopmix does not run within a " << (ADDRESS_SPACE >> 20)
                 << " MiB address space (a sanitizer build?): " << result.output << result.errors;
  }
  const std::vector<uint64_t> figures = test_support::memoryFigures(result.output);
  ASSERT_EQ(figures.size(), 3u) << result.output;
  for (uint64_t kilobytes : figures) {
    EXPECT_GT(kilobytes, 0u);
    EXPECT_LE(kilobytes, ADDRESS_SPACE >> 10);
  }
  // A loop of more cells than the first figure's bytes hold is refused, as the figure says.
  const uint64_t cells = (figures[0] << 10) / 4 + 1;
  RunResult refused =
      runProgram(limitedRun(dir, {"in.wav", "out.wav", "/T=2", "/S=" + std::to_string(cells)}));
  EXPECT_EQ(refused.output, BANNER + "  Reading IN.WAV\nInsufficient memory\n");
  EXPECT_EQ(refused.exitStatus, 1);
}

// The browser build's memory is the 4 GiB that 32-bit addresses reach, whatever the machine has:
// a block that they cannot hold beside the program's own memory is refused as any other memory
// that cannot be had, with the message (not a trap of the WebAssembly machine), and "/M" shows no
// more than they hold.
TEST(WriteFailure, BrowserBuildRefusesWhatItsAddressesCannotReach) {
  if (!test_support::programForWasi()) {
    GTEST_SKIP() << "the program under test is not the browser build, whose memory ends at 4 GiB";
  }
  constexpr uint64_t ADDRESSABLE_KIB = uint64_t{4} << 20;
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(SOURCE));
  // The largest loop's mix buffer, 4 x 1073741823 bytes, is 4 bytes short of 4 GiB: more than
  // the program's own memory leaves of them.
  RunResult refused =
      runProgram(test_support::loopmixIn(dir, {"in.wav", "out.wav", "/S=1073741823", "/M"}));
  EXPECT_EQ(maskMemoryLines(refused.output),
            BANNER + "<memory>\n  Reading IN.WAV\n<memory>\nInsufficient memory\n");
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
  const std::vector<uint64_t> figures = test_support::memoryFigures(refused.output);
  ASSERT_EQ(figures.size(), 2u) << refused.output;
  for (uint64_t kilobytes : figures) {
    EXPECT_GT(kilobytes, 0u);
    EXPECT_LT(kilobytes, ADDRESSABLE_KIB);
  }
}

}  // namespace
