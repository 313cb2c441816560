// Runs in one directory on Windows take turns through a named mutex of the directory: the same
// one however the directory is named, held by one run at a time, and no file is left behind. Each
// run is a child process that reports its steps into one shared pipe, so the order of the steps
// shows who waited for whom.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"
#include "platform/working_directory_lock.h"
#include "platform/working_directory_lock_windows.h"
#include "support/child_process_windows.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::childHandle;
using test_support::ChildProcess;
using test_support::childRole;
using test_support::endChild;
using test_support::PipeEnds;
using test_support::readPipe;
using test_support::ScopedWorkingDirectory;
using test_support::TemporaryDirectory;
using test_support::writePipe;

// Whether another process holds the mutex of the current directory now, asked without waiting.
bool heldByAnother() {
  UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, workingDirectoryMutexName().c_str()));
  return mutex.valid() && WaitForSingleObject(mutex.get(), 0) == WAIT_TIMEOUT;
}

TEST(WorkingDirectoryLockWindowsTest, SecondRunWaitsForTheFirst) {
  if (childRole() == "first") {
    if (!holdWorkingDirectory()) endChild(1);
    writePipe(childHandle(0), "1");
    if (!holdWorkingDirectory()) endChild(2);  // held already: no wait for ourselves
    readPipe(childHandle(1), 1);
    writePipe(childHandle(0), "r");
    releaseWorkingDirectory();
    endChild(0);
  }
  if (childRole() == "second") {
    writePipe(childHandle(0), "w");
    if (!holdWorkingDirectory()) endChild(2);
    writePipe(childHandle(0), "2");
    endChild(0);  // the end of the process lets go of the mutex
  }
  TemporaryDirectory dir;
  ScopedWorkingDirectory inside(dir.path());
  PipeEnds log;
  PipeEnds letFirstGo;
  ChildProcess first({.role = "first", .handles = {log.write.get(), letFirstGo.read.get()}});
  ASSERT_EQ(readPipe(log.read.get(), 1), "1");
  EXPECT_TRUE(heldByAnother());
  ChildProcess second({.role = "second", .handles = {log.write.get()}});
  log.write.reset();
  ASSERT_EQ(readPipe(log.read.get(), 1), "w");
  // Nothing tells that the second run is queued for the mutex yet; if it were not waiting, it
  // could report that it holds the directory before the first lets go, and that order would show.
  EXPECT_EQ(test_support::pipeWaiting(log.read.get()), 0u);
  writePipe(letFirstGo.write.get(), "x");
  EXPECT_EQ(readPipe(log.read.get(), 2), "r2");
  EXPECT_EQ(first.wait(), 0u);
  EXPECT_EQ(second.wait(), 0u);
  EXPECT_FALSE(heldByAnother());
  EXPECT_TRUE(dir.entries().empty());  // nothing left behind
}

// The mutex's name, taken in the directory reached by each of these names.
std::wstring nameReachedBy(const std::string& directory) {
  ScopedWorkingDirectory inside(directory);
  return workingDirectoryMutexName();
}

TEST(WorkingDirectoryLockWindowsTest, TheMutexIsTheDirectorysHoweverItIsNamed) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.makeDirectory("Loops"));
  ASSERT_TRUE(dir.makeDirectory("Other"));
  std::wstring name = nameReachedBy(dir.pathOf("Loops"));
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(nameReachedBy(dir.pathOf("LOOPS")), name);
  EXPECT_EQ(nameReachedBy(dir.pathOf("loops/.")), name);
  EXPECT_EQ(nameReachedBy(dir.pathOf("Other\\..\\Loops")), name);
  wchar_t shortName[MAX_PATH];
  DWORD length = GetShortPathNameW(wideFromUtf8(dir.pathOf("Loops")).c_str(), shortName, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    EXPECT_EQ(nameReachedBy(utf8FromWide(std::wstring(shortName, length))), name);
  }
  EXPECT_NE(nameReachedBy(dir.pathOf("Other")), name);
  // A name the system takes: no "\\" after its namespace, within MAX_PATH.
  EXPECT_EQ(name.find(L'\\'), name.rfind(L'\\'));
  EXPECT_LT(name.size(), static_cast<size_t>(MAX_PATH));
}

}  // namespace
}  // namespace platform
