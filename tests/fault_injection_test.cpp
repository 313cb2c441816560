// Faults from outside the program, injected into whole runs: a full file system, permissions that
// refuse what a run needs, memory that runs out anywhere. Each run is the program as a process; the
// test looks at its output, how it ended and the files it left. Whatever the fault, the program
// says what failed, ends with exit status 1 and never crashes; an earlier destination is never
// harmed and no temporary file of the destination is left behind. TEMP.TAP stays when a failure
// follows the mix stage, as after any such failure. (The failures that need no injected fault,
// and a file-size limit standing in for a full disk, are in stage_failure_test.cpp and
// write_failure_test.cpp.)
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/other_user.h"
#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::BANNER;
using test_support::loopmixIn;
using test_support::NOBODY;
using test_support::PipeRun;
using test_support::ProgramRun;
using test_support::progressLines;
using test_support::replacementFiles;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::string EARLIER = "the earlier destination";
const std::string SOURCE = test_support::monoWav(test_support::noiseSamples(500));

// What a run of three passes prints up to the end of its mix.
std::string mixedOutput(const std::string& source) {
  return BANNER + "  Reading " + source + "\n" + progressLines(3) + "  Normalizing gain\n";
}

std::string under(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

// A tmpfs of a few pages mounted on a directory: writes there fail with ENOSPC once it is full.
// Mounting needs root's CAP_SYS_ADMIN; error() says why it did not work.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& directory, uint64_t bytes) : directory_(directory) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                       options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string error_;
};

// A run whose writes meet a full file system: the destination's, or TEMP.TAP's.
struct FullFault {
  const char* what;
  std::string full;  // the directory that gets a tmpfs of two pages
  std::string work;  // the working directory
  std::string source;
  std::string shownSource;  // as the messages show it
  std::string destination;
  std::string destinationDirectory;
  std::string destinationName;  // which holds EARLIER before the run
  std::string end;              // the output after the mix
};

// A loop of 20000 samples: TEMP.TAP takes 80008 bytes, the WAV destination 40046.
constexpr size_t LOOP = 20000;

// The earlier destination takes one page of the tmpfs; the first write that needs more than the
// other page fails.
TEST(FaultInjection, FullFileSystem) {
  {
    TemporaryDirectory probe;
    SmallFileSystem small(probe.path(), 8192);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error();
  }
  const FullFault faults[] = {
      {"the destination's file system", "full", "", "in.wav", "IN.WAV", "full/out.wav", "full",
       "OUT.WAV", "  Writing FULL/OUT.WAV\nUnable to write FULL/OUT.WAV\n"},
      {"the file system of TEMP.TAP", "work", "work", "../in.wav", "../IN.WAV", "../out.wav", "",
       "OUT.WAV", "Unable to write TEMP.TAP\n"},
  };
  for (const FullFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", SOURCE));
    ASSERT_TRUE(dir.makeDirectory(fault.full));
    SmallFileSystem full(dir.pathOf(fault.full), 8192);
    ASSERT_TRUE(full.mounted()) << full.error();
    ASSERT_TRUE(dir.writeFile(under(fault.destinationDirectory, fault.destinationName), EARLIER));
    ProgramRun run =
        loopmixIn(dir, {fault.source, fault.destination, "/T=3", "/S=" + std::to_string(LOOP)});
    run.workingDirectory = dir.pathOf(fault.work);
    RunResult result = runProgram(run);
    EXPECT_EQ(result.output, mixedOutput(fault.shownSource) + fault.end);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.readFile(under(fault.destinationDirectory, fault.destinationName)), EARLIER);
    EXPECT_EQ(replacementFiles(dir.entries(fault.destinationDirectory), fault.destinationName),
              Names{});
    // TEMP.TAP stays as far as it was written: whole when the destination failed, else cut.
    std::optional<std::string> tape = dir.readFile(under(fault.work, "TEMP.TAP"));
    ASSERT_TRUE(tape.has_value());
    EXPECT_EQ(tape->substr(0, 4), "TAPE");
    EXPECT_EQ(tape->size() == 8 + 4 * LOOP, fault.work.empty()) << tape->size();
  }
}

// What a user may not read or write stops the run with the message of what it could not open.
// Root may do anything, so as root the runs are made by the unprivileged user 65534 (nobody),
// which owns the scratch directory and everything in it, with a copy of the program it can reach.
TEST(FaultInjection, PermissionsThatRefuse) {
  SKIP_UNLESS_POSIX_PROGRAM("POSIX permissions and runs as another user");
  SKIP_IN_BROWSER_BUILD("file permissions");
  TemporaryDirectory programHome;
  std::optional<std::string> program;
  if (::geteuid() == 0) {
    if (!test_support::reachableByOthers(programHome.path())) {
      GTEST_SKIP() << "the scratch folders under " << programHome.path()
                   << " cannot be reached by user 65534; set TMPDIR to a folder that can";
    }
    program = test_support::programForOthers(programHome);
    ASSERT_TRUE(program.has_value()) << "cannot copy the program into " << programHome.path();
  }
  struct Case {
    const char* what;
    std::string work;  // the working directory
    std::vector<std::string> arguments;
    std::string mixed;   // the source as the messages show it, when the run gets past the mix
    std::string output;  // after the banner, or after the mix
    Names top;           // the scratch directory afterwards
  };
  const Names FILES = {"OUT.WAV", "in.wav", "ro", "secret.wav"};
  const Case cases[] = {
      {"a source that may not be read",
       "",
       {"secret.wav", "out.wav"},
       "",
       "Unable to open SECRET.WAV\n",
       FILES},
      {"a working directory that may not be written",
       "ro",
       // A new destination: the read-only OUT.WAV would be refused before the mix.
       {"../in.wav", "../new.wav"},
       "../IN.WAV",
       "Unable to open temporary file",
       FILES},
      // The destination is looked at before the mix: no TEMP.TAP is made.
      {"a destination directory that may not be written",
       "",
       {"in.wav", "ro/out.wav"},
       "",
       "  Reading IN.WAV\nUnable to open RO/OUT.WAV\n",
       FILES},
      {"an earlier destination that may not be written",
       "",
       {"in.wav", "out.wav"},
       "",
       "  Reading IN.WAV\nUnable to open OUT.WAV\n",
       FILES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", SOURCE));
    ASSERT_TRUE(dir.writeFile("secret.wav", SOURCE));
    ASSERT_TRUE(dir.writeFile("OUT.WAV", EARLIER));
    ASSERT_EQ(::mkdir(dir.pathOf("ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.pathOf("secret.wav").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.pathOf("OUT.WAV").c_str(), 0444), 0);
    std::optional<uint32_t> user;
    if (::geteuid() == 0) {
      user = NOBODY;
      ASSERT_EQ(::chown(dir.path().c_str(), NOBODY, NOBODY), 0);
      for (const std::string& entry : FILES) {
        ASSERT_EQ(::chown(dir.pathOf(entry).c_str(), NOBODY, NOBODY), 0);
      }
    }
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"/T=3", "/S=64"});
    ProgramRun run = loopmixIn(dir, arguments);
    run.workingDirectory = dir.pathOf(c.work);
    if (program.has_value()) run.program = *program;
    PipeRun running(run, user);
    RunResult result = running.wait();
    EXPECT_EQ(result.output, (c.mixed.empty() ? BANNER : mixedOutput(c.mixed)) + c.output);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.entries(), c.top);
    EXPECT_EQ(dir.entries("ro"), Names{});
    EXPECT_EQ(dir.readFile("OUT.WAV"), EARLIER);
  }
}

constexpr uint64_t MIB = 1024 * 1024;

// Built with the address sanitizer, whose shadow memory takes terabytes of address space: a limit
// on the address space leaves the program no room to start.
constexpr bool BUILT_WITH_SANITIZERS = LOOPMIX_SANITIZED;

// Wherever the memory runs out, the run either completes with the loop it makes without a limit,
// or says "Insufficient memory" and harms nothing; it never crashes. The limits rise in small steps
// from where the program's libraries can barely be loaded to where the whole run fits: a file's
// buffer, the sample array, the mix buffer, the plan of passes and the working arrays of the fast
// mix (which it can do without) are refused in turn.
TEST(FaultInjection, MemoryRunningOutAnywhere) {
  if (BUILT_WITH_SANITIZERS) {
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for a limit on the address space";
  }
  SKIP_FOR_REASON(test_support::addressSpaceLimitUnfit());
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("in.wav", test_support::monoWav(test_support::noiseSamples(40000))));
  const std::vector<std::string> arguments = {"in.wav", "out.wav", "/T=65535", "/S=200000"};
  ASSERT_EQ(runProgram(loopmixIn(dir, arguments)).exitStatus, 0);
  const std::optional<std::string> loop = dir.readFile("OUT.WAV");
  ASSERT_TRUE(loop.has_value());
  int completed = 0;
  int refused = 0;
  for (uint64_t limit = 2 * MIB; completed == 0 && limit <= 256 * MIB; limit += MIB / 32) {
    SCOPED_TRACE(limit);
    ASSERT_TRUE(dir.writeFile("OUT.WAV", EARLIER));
    ProgramRun run = loopmixIn(dir, arguments);
    run.addressSpaceLimit = limit;
    RunResult result = runProgram(run);
    // Below some limit the program cannot even be loaded: the loader says so and gives up.
    if (result.output.empty() && result.exitStatus == 127) continue;
    ASSERT_EQ(result.signal, 0) << result.output << result.errors;
    ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.errors;
    if (result.exitStatus == 0) {
      ++completed;
      EXPECT_EQ(dir.readFile("OUT.WAV"), loop);
      EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "in.wav"}));
    } else {
      ++refused;
      const std::string tail = "Insufficient memory\n";
      ASSERT_GE(result.output.size(), tail.size()) << result.output;
      EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
      EXPECT_EQ(dir.readFile("OUT.WAV"), EARLIER);
      EXPECT_EQ(replacementFiles(dir.entries(), "OUT.WAV"), Names{});
      (void)::unlink(dir.pathOf("TEMP.TAP").c_str());
    }
  }
  // The steps reach from refusals to a run that fits.
  EXPECT_EQ(completed, 1);
  EXPECT_GT(refused, 0);
}

// Threads cost memory too: each has a stack of its own (8 MiB of address space on Linux by
// default), and some work keeps a block for each. A job that fits with one thread under a limit
// on the address space runs with many asked for (LOOPMIX_THREADS) as well, with fewer of them,
// and makes the same loop, with the same console bytes. The source is long enough to be read by
// the threads at once, which starts them before the mix buffer is had; the mix buffer (17 MB) is
// larger than what a thread's stack leaves over when no more threads can be started.
TEST(FaultInjection, ThreadsGiveWayToMemory) {
  if (BUILT_WITH_SANITIZERS) {
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for a limit on the address space";
  }
  SKIP_FOR_REASON(test_support::addressSpaceLimitUnfit());
  TemporaryDirectory dir;
  ASSERT_TRUE(
      dir.writeFile("in.wav", test_support::monoWav(test_support::noiseSamples(5300000), 44100)));
  const std::vector<std::string> arguments = {"in.wav", "out.wav", "/T=3", "/S=4410000"};
  auto runWith = [&](const char* threads, std::optional<uint64_t> limit) {
    ProgramRun run = loopmixIn(dir, arguments);
    run.environment["LOOPMIX_THREADS"] = threads;
    run.addressSpaceLimit = limit;
    return runProgram(run);
  };
  RunResult alone = runWith("1", std::nullopt);
  ASSERT_EQ(alone.exitStatus, 0) << alone.output;
  const std::optional<std::string> loop = dir.readFile("OUT.WAV");
  ASSERT_TRUE(loop.has_value());
  // The least limit, in steps of 2 MiB, under which the job fits with one thread.
  uint64_t limit = 8 * MIB;
  for (; limit <= 256 * MIB; limit += 2 * MIB) {
    if (runWith("1", limit).exitStatus == 0) break;
  }
  ASSERT_LE(limit, 256 * MIB) << "the job does not fit with one thread";
  // Room for a few threads more, far from enough for all of them.
  limit += 32 * MIB;
  for (const char* threads : {"2", "64", "256"}) {
    SCOPED_TRACE(threads);
    ASSERT_TRUE(dir.writeFile("OUT.WAV", EARLIER));
    RunResult result = runWith(threads, limit);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output, alone.output);
    EXPECT_EQ(dir.readFile("OUT.WAV"), loop);
    EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "in.wav"}));
  }
}

}  // namespace
