// Memory on Windows: the free memory is what the system has available, within the limits of the
// job object the process runs in; a block beyond them is refused up front; a refusal ends the run
// with its message. The limited runs are children put into a job before they start.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/memory.h"
#include "platform/unique_handle_windows.h"
#include "support/child_process_windows.h"

namespace platform {
namespace {

using test_support::ChildProcess;
using test_support::childRole;
using test_support::endChild;
using test_support::PipeEnds;
using test_support::readPipe;

constexpr uint64_t MEBIBYTE = 1 << 20;
constexpr uint64_t LIMIT = 256 * MEBIBYTE;

// The child's part: the free memory it is told, in MiB, and whether a block of twice the limit
// was refused.
[[noreturn]] void reportMemory() {
  void* block = allocateZeroed(static_cast<uint32_t>(2 * LIMIT / MEBIBYTE), MEBIBYTE);
  std::string report =
      std::to_string(freeMemoryBytes() / MEBIBYTE) + (block == nullptr ? " refused" : " granted");
  releaseBlock(block);
  test_support::writePipe(GetStdHandle(STD_OUTPUT_HANDLE), report + ".");
  endChild(0);
}

TEST(MemoryWindowsTest, AJobsLimitIsWhatIsFree) {
  if (childRole() == "limited") reportMemory();
  struct Case {
    const char* what;
    DWORD flag;
  };
  const Case cases[] = {
      {"a limit for each process", JOB_OBJECT_LIMIT_PROCESS_MEMORY},
      {"a limit for the whole job", JOB_OBJECT_LIMIT_JOB_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    ASSERT_TRUE(job.valid());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = c.flag | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    limits.ProcessMemoryLimit = LIMIT;
    limits.JobMemoryLimit = LIMIT;
    ASSERT_TRUE(SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                        sizeof(limits)));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION kept = {};
    if (!QueryInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &kept,
                                   sizeof(kept), nullptr) ||
        (kept.BasicLimitInformation.LimitFlags & c.flag) == 0) {
      GTEST_SKIP() << "the system here does not keep a job's memory limits (wine does not)";
    }
    PipeEnds report;
    ChildProcess child(
        {.role = "limited", .output = report.write.get(), .flags = CREATE_SUSPENDED});
    report.write.reset();
    ASSERT_TRUE(AssignProcessToJobObject(job.get(), child.process()));
    child.resume();
    std::string got = readPipe(report.read.get(), 40);
    EXPECT_EQ(child.wait(), 0u);
    size_t space = got.find(' ');
    ASSERT_NE(space, std::string::npos) << got;
    uint64_t freeMiB = std::stoull(got.substr(0, space));
    EXPECT_GT(freeMiB, 0u) << got;
    EXPECT_LE(freeMiB, LIMIT / MEBIBYTE) << got;
    EXPECT_EQ(got.substr(space), " refused.");
  }
}

// The refusal ends the run the way every failure does: what the console held first, then the
// message, and status 1.
TEST(MemoryWindowsTest, RefusalEndsTheRunWithTheMessage) {
  if (childRole() == "refused") {
    print("Reading LOOP.WAV\n");
    refuseMemory();
  }
  PipeEnds output;
  ChildProcess child({.role = "refused", .output = output.write.get()});
  output.write.reset();
  EXPECT_EQ(readPipe(output.read.get(), 100), "Reading LOOP.WAV\nInsufficient memory\n");
  EXPECT_EQ(child.wait(), 1u);
}

}  // namespace
}  // namespace platform
