// Runs in one directory take turns with its intermediate file. Each run is a child process that
// reports its steps into one shared pipe, so the order of the steps shows who waited for whom.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/working_directory_lock.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::exitCode;
using test_support::ForkedChild;
using test_support::PATIENCE_MS;
using test_support::Pipe;
using test_support::readBytes;
using test_support::TemporaryDirectory;
using test_support::writeBytes;

// Whether another process holds the directory now, asked without waiting.
bool heldByAnother(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Waits until process pid is queued for a lock: /proc/locks lists a waiter as "-> FLOCK ... pid".
// Where there is no /proc/locks it returns at once, and the order test still cannot fail falsely.
// A run that does not wait at all reports into log, which ends the wait too.
void awaitQueuedForLock(pid_t pid, int log) {
  std::string mark = " " + std::to_string(pid) + " ";
  for (int waited = 0; waited < PATIENCE_MS; ++waited) {
    std::ifstream locks("/proc/locks");
    if (!locks) return;
    for (std::string line; std::getline(locks, line);) {
      if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return;
    }
    struct pollfd ready = {log, POLLIN, 0};
    if (::poll(&ready, 1, 1) > 0) return;
  }
}

TEST(WorkingDirectoryLockTest, SecondRunWaitsForTheFirst) {
  TemporaryDirectory dir;
  Pipe log;
  Pipe letFirstGo;
  ForkedChild first([&] {
    if (::chdir(dir.path().c_str()) != 0 || !holdWorkingDirectory()) return 1;
    writeBytes(log.writeEnd(), "1");
    if (!holdWorkingDirectory()) return 2;  // held already: no wait for ourselves
    readBytes(letFirstGo.readEnd(), 1);
    writeBytes(log.writeEnd(), "r");
    releaseWorkingDirectory();
    return 0;
  });
  ASSERT_EQ(readBytes(log.readEnd(), 1), "1");
  EXPECT_TRUE(heldByAnother(dir.path()));
  ForkedChild second([&] {
    if (::chdir(dir.path().c_str()) != 0) return 1;
    writeBytes(log.writeEnd(), "w");
    if (!holdWorkingDirectory()) return 2;
    writeBytes(log.writeEnd(), "2");
    return 0;  // the end of the process lets go of the directory
  });
  ASSERT_EQ(readBytes(log.readEnd(), 1), "w");
  awaitQueuedForLock(second.pid(), log.readEnd());
  writeBytes(letFirstGo.writeEnd(), "x");
  EXPECT_EQ(readBytes(log.readEnd(), 2), "r2");
  EXPECT_EQ(exitCode(first.wait()), 0);
  EXPECT_EQ(exitCode(second.wait()), 0);
  EXPECT_FALSE(heldByAnother(dir.path()));
  EXPECT_TRUE(dir.entries().empty());  // nothing left behind
  // The second ended without letting go: its key in /tmp stays, and the next run takes it and
  // removes it as it lets go.
  const std::string key = test_support::turnKeyOf(dir.path());
  EXPECT_EQ(::access(key.c_str(), F_OK), 0) << key;
  ForkedChild third([&] {
    if (::chdir(dir.path().c_str()) != 0 || !holdWorkingDirectory()) return 1;
    releaseWorkingDirectory();
    return 0;
  });
  EXPECT_EQ(exitCode(third.wait()), 0);
  EXPECT_NE(::access(key.c_str(), F_OK), 0) << key;
}

// A run that cannot read the folder (mode 0733, another user's) holds its key alone, and still
// waits for a run that can, which holds the folder and the key. Only root can be both users.
TEST(WorkingDirectoryLockTest, ARunThatCannotReadTheFolderWaitsForOneThatCan) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the second as another user";
  constexpr uid_t NOBODY = 65534;
  TemporaryDirectory dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0733), 0);
  Pipe log;
  Pipe letFirstGo;
  ForkedChild first([&] {
    if (::chdir(dir.path().c_str()) != 0 || !holdWorkingDirectory()) return 1;
    writeBytes(log.writeEnd(), "1");
    readBytes(letFirstGo.readEnd(), 1);
    writeBytes(log.writeEnd(), "r");
    releaseWorkingDirectory();
    return 0;
  });
  ASSERT_EQ(readBytes(log.readEnd(), 1), "1");
  ForkedChild second([&] {
    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) return 3;
    if (::chdir(dir.path().c_str()) != 0) return 1;
    if (::open(".", O_RDONLY | O_DIRECTORY) >= 0) return 4;  // it could read the folder after all
    writeBytes(log.writeEnd(), "w");
    if (!holdWorkingDirectory()) return 2;
    writeBytes(log.writeEnd(), "2");
    releaseWorkingDirectory();
    return 0;
  });
  ASSERT_EQ(readBytes(log.readEnd(), 1), "w");
  awaitQueuedForLock(second.pid(), log.readEnd());
  writeBytes(letFirstGo.writeEnd(), "x");
  EXPECT_EQ(readBytes(log.readEnd(), 2), "r2");
  EXPECT_EQ(exitCode(first.wait()), 0);
  EXPECT_EQ(exitCode(second.wait()), 0);
  EXPECT_TRUE(dir.entries().empty());  // nothing left behind
}

}  // namespace
}  // namespace platform
