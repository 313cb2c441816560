// The destination on POSIX: the modes and owner it gets, writes that fail, what the user may not
// write, symbolic links that are followed and a FIFO that is written in place. These tests use real
// files in a scratch directory and list it afterwards: no temporary file may be left beside the
// destination.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "platform/temporary_name.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::exitCode;
using test_support::ForkedChild;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

constexpr int SKIPPED = 77;  // a child's exit status: the test cannot run here

// A file with exactly the permission bits mode, whatever the umask.
bool plant(const TemporaryDirectory& dir, std::string_view name, std::string_view content,
           mode_t mode) {
  return dir.writeFile(name, content) && ::chmod(dir.pathOf(name).c_str(), mode) == 0;
}

int permissionBits(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

bool writeAll(OutputFile& file, const std::string& content) {
  return file.write(content.data(), static_cast<uint32_t>(content.size()));
}

TEST(ReplacementFileTest, RefusesLinksThatLeadRoundInACircle) {
  TemporaryDirectory dir;
  ASSERT_EQ(::symlink("LOOP2", dir.pathOf("LOOP1").c_str()), 0);
  ASSERT_EQ(::symlink("LOOP1", dir.pathOf("LOOP2").c_str()), 0);
  EXPECT_EQ(createReplacement(dir.pathOf("LOOP1")), nullptr);
  EXPECT_EQ(dir.entries(), (Names{"LOOP1", "LOOP2"}));
}

TEST(ReplacementFileTest, ModeIsThatOfANewFileOrTheReplacedOne) {
  struct Case {
    mode_t umask;
    int existingMode;  // -1: no file there
    int expected;
  };
  const Case cases[] = {
      {022, -1, 0644},     // 0666 less the umask, as any new file
      {077, -1, 0600},     //
      {077, 0664, 0664},   // a replaced file keeps its bits, whatever the umask
      {022, 0600, 0600},   //
      {022, 04755, 0755},  // but not set-user-ID on a file that we wrote
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TemporaryDirectory dir;
    std::string path = dir.pathOf("OUT.WAV");
    if (c.existingMode >= 0) {
      ASSERT_TRUE(plant(dir, "OUT.WAV", "old", static_cast<mode_t>(c.existingMode)));
    }
    mode_t before = ::umask(c.umask);
    std::unique_ptr<OutputFile> file = createReplacement(path);
    ::umask(before);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->finish());
    EXPECT_EQ(permissionBits(path), c.expected);
  }
}

// Writes that really fail: a file size limit turns the write that crosses it into an error
// (SIGXFSZ ignored, as the test does; otherwise the signal ends the process, see the
// termination tests). Small writes fail only when finish() writes out the buffer.
TEST(ReplacementFileTest, FailedWriteLeavesTheEarlierFile) {
  struct Case {
    size_t chunk;
    size_t chunks;
  };
  const Case cases[] = {{1000, 20}, {200000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
    ForkedChild child([&] {
      struct rlimit limit = {4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return SKIPPED;
      ::signal(SIGXFSZ, SIG_IGN);
      std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
      if (file == nullptr) return 2;
      bool written = true;
      for (size_t i = 0; i < c.chunks; ++i) written = writeAll(*file, std::string(c.chunk, 'x'));
      if (written != (c.chunk < 4096) || written == file->failed()) return 3;
      return file->finish() ? 4 : 0;
    });
    ASSERT_EQ(exitCode(child.wait()), 0);
    EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
    EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
  }
}

// A file or directory that the user may not write. Root may write anything, so as root the child
// first becomes the unprivileged user 65534 (nobody), which owns the scratch directory.
TEST(ReplacementFileTest, RefusesWhatTheUserMayNotWrite) {
  struct Case {
    const char* name;
    const char* planted;  // the file already there, read-only, or null
  };
  const Case cases[] = {
      {"OUT.WAV", "OUT.WAV"},   // a read-only file in a writable directory
      {"out.wav", "OUT.WAV"},   // the same, found without regard to case
      {"RO/OUT.WAV", nullptr},  // a directory without write permission
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.pathOf("RO").c_str(), 0555), 0);
    if (c.planted != nullptr) {
      ASSERT_TRUE(plant(dir, c.planted, "old", 0444));
    }
    ForkedChild child([&] {
      if (::geteuid() == 0) {
        const uid_t nobody = 65534;
        for (const char* entry : {"", "RO", "OUT.WAV"}) {
          (void)::chown(dir.pathOf(entry).c_str(), nobody, nobody);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
          return SKIPPED;
        }
      }
      return createReplacement(dir.pathOf(c.name)) == nullptr ? 0 : 1;
    });
    int code = exitCode(child.wait());
    if (code == SKIPPED) {
      GTEST_SKIP() << "cannot become an unprivileged user";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.entries(), c.planted != nullptr ? (Names{"OUT.WAV", "RO"}) : Names{"RO"});
    EXPECT_EQ(dir.entries("RO"), Names{});
    if (c.planted != nullptr) {
      EXPECT_EQ(dir.readFile(c.planted), "old");
    }
  }
}

// The file that a link points to is replaced in its own directory; the link stays a link.
TEST(ReplacementFileTest, FollowsSymbolicLinks) {
  struct Case {
    const char* typed;
    Names links;  // "NAME>TARGET"; a target "/..." lies under the scratch directory
    const char* target;
    bool targetExists;
    Names top;  // the scratch directory afterwards
    Names sub;  // its subdirectory SUB afterwards
  };
  const Case cases[] = {
      {"LINK", {"LINK>TARGET"}, "TARGET", true, {"LINK", "SUB", "TARGET"}, {}},  // beside it
      {"LINK", {"LINK>SUB/TARGET"}, "SUB/TARGET", true, {"LINK", "SUB"}, {"TARGET"}},
      {"LINK", {"LINK>/SUB/TARGET"}, "SUB/TARGET", true, {"LINK", "SUB"}, {"TARGET"}},  // absolute
      {"A", {"A>B", "B>SUB/TARGET"}, "SUB/TARGET", true, {"A", "B", "SUB"}, {"TARGET"}},  // chain
      {"SUB/LINK", {"SUB/LINK>../TARGET"}, "TARGET", true, {"SUB", "TARGET"}, {"LINK"}},
      {"link", {"LINK>SUB/TARGET"}, "SUB/TARGET", true, {"LINK", "SUB"}, {"TARGET"}},  // any case
      {"LINK", {"LINK>SUB/NEW"}, "SUB/NEW", false, {"LINK", "SUB"}, {"NEW"}},  // to nothing yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.links[0]);
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.pathOf("SUB").c_str(), 0755), 0);
    if (c.targetExists) {
      ASSERT_TRUE(plant(dir, c.target, "old", 0640));
    }
    for (const std::string& link : c.links) {
      std::string name = link.substr(0, link.find('>'));
      std::string target = link.substr(link.find('>') + 1);
      if (target[0] == '/') target = dir.path() + target;
      ASSERT_EQ(::symlink(target.c_str(), dir.pathOf(name).c_str()), 0);
    }
    std::string targetDirectory = std::string(c.target).rfind("SUB/", 0) == 0 ? "SUB" : "";
    size_t beside = dir.entries(targetDirectory).size();
    std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf(c.typed));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dir.entries(targetDirectory).size(), beside + 1);  // written beside the target
    ASSERT_TRUE(writeAll(*file, "new sound"));
    ASSERT_TRUE(file->finish());
    EXPECT_EQ(dir.readFile(c.target), "new sound");
    if (c.targetExists) {
      EXPECT_EQ(permissionBits(dir.pathOf(c.target)), 0640);
    }
    for (const std::string& link : c.links) {
      struct stat info;
      ASSERT_EQ(::lstat(dir.pathOf(link.substr(0, link.find('>'))).c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    EXPECT_EQ(dir.entries(), c.top);
    EXPECT_EQ(dir.entries("SUB"), c.sub);
  }
}

// A FIFO (or a device) cannot be renamed over without replacing the node itself; it is written
// in place. With nobody reading it the open fails instead of waiting for ever.
TEST(ReplacementFileTest, WritesIntoAFifoInPlace) {
  TemporaryDirectory dir;
  std::string fifo = dir.pathOf("PIPE");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(createReplacement(fifo), nullptr);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<OutputFile> file = createReplacement(fifo);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeAll(*file, "sound"));
  EXPECT_TRUE(file->finish());
  EXPECT_EQ(test_support::readBytes(reader, 5), "sound");
  ::close(reader);
  struct stat info;
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(dir.entries(), Names{"PIPE"});
}

// Of what only looks like what a replacement leaves, POSIX has more: a symbolic link and a FIFO of
// such a name stay, and what the link leads to too; a file that a process of another run holds
// (its writer's lock, here taken by a child) stays as long as it is held.
TEST(ReplacementFileTest, RemovesOnlyAbandonedPlainFiles) {
  TemporaryDirectory dir;
  const std::string link = temporaryName("", "A.WAV");
  const std::string fifo = temporaryName("", "B.WAV");
  const std::string held = temporaryName("", "C.WAV");
  ASSERT_TRUE(dir.writeFile("VICTIM", "precious"));
  ASSERT_EQ(::symlink("VICTIM", dir.pathOf(link).c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.pathOf(fifo).c_str(), 0644), 0);
  ASSERT_TRUE(dir.writeFile(held, "being written"));
  test_support::Pipe locked;
  test_support::Pipe letGo;
  ForkedChild holder([&] {
    int fd = ::open(dir.pathOf(held).c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    test_support::writeBytes(locked.writeEnd(), "l");
    test_support::readBytes(letGo.readEnd(), 1);
    return 0;
  });
  ASSERT_EQ(test_support::readBytes(locked.readEnd(), 1), "l");
  std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->finish());
  Names left = {"OUT.WAV", "VICTIM", link, fifo, held};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(dir.entries(), left);
  EXPECT_EQ(dir.readFile("VICTIM"), "precious");
  // Let go, it is abandoned: the next replacement removes it.
  test_support::writeBytes(letGo.writeEnd(), "g");
  ASSERT_EQ(exitCode(holder.wait()), 0);
  file = createReplacement(dir.pathOf("OUT.WAV"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->finish());
  left.erase(std::find(left.begin(), left.end(), held));
  EXPECT_EQ(dir.entries(), left);
}

}  // namespace
}  // namespace platform
