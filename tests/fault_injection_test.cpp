// Faults from outside the program, injected into whole runs: a full file system, a file-size limit,
// a working directory that may not be written, sources that cannot be read, memory that is refused.
// Each run is the program as a process; the test looks at its output, how it ended and the files
// it left. Whatever the fault, the program says what failed, ends with exit status 1 and never
// crashes; an earlier destination is never harmed, and no temporary file of the destination is
// left behind. TEMP.TAP stays when a failure follows the mix stage, as after any such failure.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/sound_fixtures.h"
#include "support/temporary_directory.h"

namespace {

using test_support::kRunBanner;
using test_support::ProgramRun;
using test_support::progressLines;
using test_support::replacementFiles;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::string kEarlier = "the earlier destination";
constexpr uint32_t kNobody = 65534;

ProgramRun runIn(const std::string& directory, const std::vector<std::string>& arguments) {
  ProgramRun run;
  run.arguments = arguments;
  run.workingDirectory = directory;
  run.environment["SOURCE_DATE_EPOCH"] = "1000";
  return run;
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

std::string under(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

// A run whose writes fail: the destination's, or TEMP.TAP's. The mix of /T=3 passes has been done
// each time, so the output is whole up to the failure.
struct WriteFault {
  const char* what;
  const char* fullDirectory;  // gets a tmpfs of two pages, or null
  uint64_t fileSizeLimit;     // RLIMIT_FSIZE, or 0
  std::string work;           // the working directory, under the scratch directory
  uint32_t loop;              // the /S= of the run
  std::string source;         // as typed, and as the messages show it
  std::string shownSource;
  std::string destination;  // as typed
  std::string destinationDirectory;
  std::string destinationName;  // which holds kEarlier before the run
  std::string written;          // "  Writing " and the path, when the run gets there
  std::string message;          // the last line
};

// Runs the fault: the run says which write failed, the earlier destination is untouched, no
// temporary file of it is left, and TEMP.TAP stays as far as it was written (the header and some
// records, or all of them).
void expectFailedWrite(const WriteFault& fault) {
  SCOPED_TRACE(fault.what);
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(500)));
  std::unique_ptr<SmallFileSystem> full;
  if (fault.fullDirectory != nullptr) {
    ASSERT_TRUE(dir.makeDirectory(fault.fullDirectory));
    full = std::make_unique<SmallFileSystem>(dir.pathOf(fault.fullDirectory), 8192);
    ASSERT_TRUE(full->mounted()) << full->error();
  }
  ASSERT_TRUE(dir.writeFile(under(fault.destinationDirectory, fault.destinationName), kEarlier));
  ProgramRun run = runIn(dir.pathOf(fault.work), {fault.source, fault.destination, "/T=3",
                                                  "/S=" + std::to_string(fault.loop)});
  if (fault.fileSizeLimit != 0) run.fileSizeLimit = fault.fileSizeLimit;
  RunResult result = runProgram(run);
  EXPECT_EQ(result.output, kRunBanner + "  Reading " + fault.shownSource + "\n" + progressLines(3) +
                               "  Normalizing gain\n" + fault.written + fault.message);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(dir.readFile(under(fault.destinationDirectory, fault.destinationName)), kEarlier);
  EXPECT_EQ(replacementFiles(dir.entries(fault.destinationDirectory), fault.destinationName),
            Names{});
  std::optional<std::string> tape = dir.readFile(under(fault.work, "TEMP.TAP"));
  ASSERT_TRUE(tape.has_value());
  EXPECT_EQ(tape->substr(0, 4), "TAPE");
  const size_t whole = 8 + 4 * size_t{fault.loop};
  EXPECT_EQ(tape->size() == whole, !fault.written.empty()) << tape->size();
}

// A tmpfs of two pages: the earlier destination takes one, and the first write that needs more
// than the other fails with ENOSPC.
TEST(FaultInjection, FullFileSystem) {
  {
    TemporaryDirectory probe;
    SmallFileSystem small(probe.path(), 8192);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error();
  }
  const WriteFault faults[] = {
      {"the destination's file system is full", "full", 0, "", 20000, "in.wav", "IN.WAV",
       "full/out.wav", "full", "OUT.WAV", "  Writing FULL/OUT.WAV\n",
       "Unable to write FULL/OUT.WAV\n"},
      {"the file system of TEMP.TAP is full", "work", 0, "work", 20000, "../in.wav", "../IN.WAV",
       "../out.wav", "", "OUT.WAV", "", "Unable to write TEMP.TAP\n"},
  };
  for (const WriteFault& fault : faults) expectFailedWrite(fault);
}

// RLIMIT_FSIZE with SIGXFSZ ignored: a write beyond the limit fails with EFBIG.
TEST(FaultInjection, FileSizeLimit) {
  const WriteFault faults[] = {
      // TEMP.TAP, 8 + 4 * 20000 bytes, meets the limit first.
      {"TEMP.TAP meets the limit", nullptr, 10000, "", 20000, "in.wav", "IN.WAV", "out.wav", "",
       "OUT.WAV", "", "Unable to write TEMP.TAP\n"},
      // A destination is larger than TEMP.TAP only for small loops: an EWS file of 100 samples
      // and the closing one takes 302 + 202 bytes, TEMP.TAP 8 + 400.
      {"the destination meets the limit", nullptr, 450, "", 100, "in.wav", "IN.WAV", "out.ews", "",
       "OUT.EWS", "  Writing OUT.EWS\n", "Unable to write OUT.EWS\n"},
  };
  for (const WriteFault& fault : faults) expectFailedWrite(fault);
}

// Permissions count only for a user without root's privileges: as root the run becomes the
// unprivileged user 65534 (nobody), which gets the scratch directory and the entries named.
void asUnprivileged(ProgramRun* run, const TemporaryDirectory& dir, const Names& entries) {
  if (::geteuid() != 0) return;
  run->user = kNobody;
  for (const std::string& entry : entries) {
    (void)::chown(dir.pathOf(entry).c_str(), kNobody, kNobody);
  }
  (void)::chown(dir.path().c_str(), kNobody, kNobody);
}

// TEMP.TAP cannot be created where the user may not write: the run ends after the mix with the
// message that has no line end, and nothing is created anywhere.
TEST(FaultInjection, WorkingDirectoryThatMayNotBeWritten) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(500)));
  ASSERT_TRUE(dir.writeFile("OUT.WAV", kEarlier));
  ASSERT_EQ(::mkdir(dir.pathOf("ro").c_str(), 0555), 0);
  ProgramRun run = runIn(dir.pathOf("ro"), {"../in.wav", "../out.wav", "/T=3", "/S=64"});
  asUnprivileged(&run, dir, {"ro", "in.wav", "OUT.WAV"});
  RunResult result = runProgram(run);
  EXPECT_EQ(result.output, kRunBanner + "  Reading ../IN.WAV\n" + progressLines(3) +
                               "  Normalizing gain\nUnable to open temporary file");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(dir.entries("ro"), Names{});
  EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "in.wav", "ro"}));
  EXPECT_EQ(dir.readFile("OUT.WAV"), kEarlier);
}

// Sources that are there but give nothing to read. Nothing is written: no TEMP.TAP, no
// destination.
TEST(FaultInjection, SourcesThatCannotBeRead) {
  struct Case {
    const char* what;
    const char* source;
    std::string output;  // after the banner
  };
  const Case cases[] = {
      {"a directory", "snd.wav", "Unable to open SND.WAV\n"},
      {"an empty file", "empty.wav", "  Reading EMPTY.WAV\nNo sound data in EMPTY.WAV\n"},
      {"a file the user may not read", "secret.wav", "Unable to open SECRET.WAV\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.makeDirectory("snd.wav"));
    ASSERT_TRUE(dir.writeFile("empty.wav", ""));
    ASSERT_TRUE(dir.writeFile("secret.wav", test_support::sourceWav(500)));
    ASSERT_EQ(::chmod(dir.pathOf("secret.wav").c_str(), 0), 0);
    ASSERT_TRUE(dir.writeFile("OUT.WAV", kEarlier));
    ProgramRun run = runIn(dir.path(), {c.source, "out.wav", "/T=3", "/S=64"});
    asUnprivileged(&run, dir, {"snd.wav", "empty.wav", "secret.wav", "OUT.WAV"});
    RunResult result = runProgram(run);
    EXPECT_EQ(result.output, kRunBanner + c.output);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "empty.wav", "secret.wav", "snd.wav"}));
    EXPECT_EQ(dir.readFile("OUT.WAV"), kEarlier);
  }
}

// An 8-bit mono WAV whose data chunk holds bytes of silence; a sparse file, so that a large one
// costs the disk nothing. Each byte becomes a sample of two bytes.
bool writeSilentSource(const TemporaryDirectory& dir, const std::string& name, uint32_t bytes) {
  test_support::Bytes header = test_support::wavFile(
      {test_support::fmtChunk(1, 1, 22050, 8), test_support::chunk("data", {})});
  header = test_support::changed32(header, 4, 36 + bytes);
  header = test_support::changed32(header, 40, bytes);
  if (!dir.writeFile(name, std::string(header.begin(), header.end()))) return false;
  return ::truncate(dir.pathOf(name).c_str(), static_cast<off_t>(header.size() + bytes)) == 0;
}

constexpr uint64_t kMiB = 1024 * 1024;

// Memory refused by a limit on the address space: for the sample array the read stage wants, and
// for the mix buffer. Beside them the same limit lets a small run through, so it is the refusal
// that ends the run.
TEST(FaultInjection, RefusedMemoryIsInsufficientMemory) {
  if (test_support::kLoopmixSanitized) {
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for a limit on the address space";
  }
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;  // after the banner
    int exitStatus;
  };
  const Case cases[] = {
      // 32 MiB of 8-bit frames become 64 MiB of samples.
      {"the sample array",
       {"big.wav", "out.wav", "/T=3", "/S=64"},
       "  Reading BIG.WAV\nInsufficient memory\n",
       1},
      // 16 million cells of 4 bytes.
      {"the mix buffer",
       {"in.wav", "out.wav", "/T=3", "/S=16000000"},
       "  Reading IN.WAV\nInsufficient memory\n",
       1},
      {"a run that fits",
       {"in.wav", "out.wav", "/T=3", "/S=64"},
       "  Reading IN.WAV\n" + progressLines(3) + "  Normalizing gain\n  Writing OUT.WAV\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(500)));
    ASSERT_TRUE(writeSilentSource(dir, "big.wav", 32 * kMiB));
    ASSERT_TRUE(dir.writeFile("OUT.WAV", kEarlier));
    ProgramRun run = runIn(dir.path(), c.arguments);
    run.memoryLimit = 32 * kMiB;
    RunResult result = runProgram(run);
    EXPECT_EQ(result.output, kRunBanner + c.output);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "big.wav", "in.wav"}));
    EXPECT_EQ(dir.readFile("OUT.WAV") == kEarlier, c.exitStatus != 0);
  }
}

// Wherever the memory runs out, the run either completes with the loop it makes without a limit,
// or says "Insufficient memory" and harms nothing; it never crashes. The limits rise in small steps
// from where the program's libraries can barely be loaded to where the whole run fits: a file's
// buffer, the sample array, the mix buffer, the plan of passes and the working arrays of the fast
// mix (which it can do without) are refused in turn.
TEST(FaultInjection, MemoryRunningOutAnywhere) {
  if (test_support::kLoopmixSanitized) {
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for a limit on the address space";
  }
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(40000)));
  const std::vector<std::string> arguments = {"in.wav", "out.wav", "/T=65535", "/S=200000"};
  ASSERT_EQ(runProgram(runIn(dir.path(), arguments)).exitStatus, 0);
  const std::optional<std::string> loop = dir.readFile("OUT.WAV");
  ASSERT_TRUE(loop.has_value());
  int completed = 0;
  int refused = 0;
  for (uint64_t limit = 2 * kMiB; completed == 0 && limit <= 256 * kMiB; limit += kMiB / 32) {
    SCOPED_TRACE(limit);
    ASSERT_TRUE(dir.writeFile("OUT.WAV", kEarlier));
    ProgramRun run = runIn(dir.path(), arguments);
    run.memoryLimit = limit;
    RunResult result = runProgram(run);
    ASSERT_EQ(result.signal, 0) << result.output;
    // Below some limit the program's libraries cannot even be loaded.
    if (result.exitStatus == 127 && result.output.empty()) continue;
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
      EXPECT_EQ(dir.readFile("OUT.WAV"), kEarlier);
      EXPECT_EQ(replacementFiles(dir.entries(), "OUT.WAV"), Names{});
      (void)::unlink(dir.pathOf("TEMP.TAP").c_str());
    }
  }
  // The steps reach from refusals to a run that fits.
  EXPECT_EQ(completed, 1);
  EXPECT_GT(refused, 0);
}

}  // namespace
