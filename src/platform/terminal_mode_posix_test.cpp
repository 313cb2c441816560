// Key mode on a terminal, entered by the keyboard as a run does: keys arrive one by one and
// without echo, and every way out of the run, a stop and a run in the background leave the
// terminal as the shell had it. The terminal is a pseudo-terminal with a session on it as a shell
// sets one up, a session leader that owns the terminal and the run as a job in a process group of
// its own. The test types into the terminal's master side and looks at the terminal's mode from
// outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/keyboard_test_support.h"
#include "platform/termination.h"
#include "support/forked_child.h"

namespace platform {
namespace {

using test_support::ForkedChild;
using test_support::PATIENCE_MS;
using test_support::Pipe;
using test_support::readBytes;
using test_support::writeBytes;

// The run: starts the keyboard, says "R", then follows commands until told to end: "k" waits for
// input and reports the keys that are waiting, "e" ends normally (through exit, as a return from
// main does), "x" ends through exitProgram(1).
int keyboardJob(int commands, int reports) {
  struct rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);  // SIGQUIT writes no core file
  startKeyboard();
  writeBytes(reports, "R");
  for (;;) {
    std::string command = readBytes(commands, 1);
    if (command == "k") {
      struct pollfd input = {STDIN_FILENO, POLLIN, 0};
      ::poll(&input, 1, PATIENCE_MS);
      writeBytes(reports, keyboard_cases::report(keyboard_cases::waitingKeys()));
    } else if (command == "e") {
      std::exit(0);
    } else if (command == "x") {
      exitProgram(1);
    } else {
      return 9;  // nothing came: the test gave up
    }
  }
}

class TerminalSession {
 public:
  explicit TerminalSession(bool foreground) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0 || ::tcgetattr(slave_, &before_) != 0) return;
    shell_ = std::make_unique<ForkedChild>([this, foreground] { return runShell(foreground); });
    std::string pid = readBytes(events_.readEnd(), sizeof(job_));
    if (pid.size() == sizeof(job_)) std::memcpy(&job_, pid.data(), sizeof(job_));
  }

  ~TerminalSession() {
    if (job_ > 0) ::kill(job_, SIGKILL);
    shell_.reset();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  bool ready() { return job_ > 0 && readBytes(reports_.readEnd(), 1) == "R"; }
  pid_t job() const { return job_; }

  void type(const std::string& bytes) { writeBytes(master_, bytes); }

  // Has the job wait for input and returns the keys it found.
  std::string keys() {
    writeBytes(commands_.writeEnd(), "k");
    std::string length;
    for (std::string c; (c = readBytes(reports_.readEnd(), 1)) != ":" && !c.empty();) length += c;
    return readBytes(reports_.readEnd(), std::strtoul(length.c_str(), nullptr, 10));
  }

  void command(const char* what) { writeBytes(commands_.writeEnd(), what); }

  // What the shell saw happen to the job next: "T" stopped, or "E" and its wait status.
  std::string nextEvent(int* status) {
    std::string kind = readBytes(events_.readEnd(), 1);
    if (kind == "E") {
      std::string bytes = readBytes(events_.readEnd(), sizeof(*status));
      if (bytes.size() == sizeof(*status)) std::memcpy(status, bytes.data(), sizeof(*status));
      job_ = 0;
    }
    return kind;
  }

  termios mode() const {
    termios now = {};
    ::tcgetattr(slave_, &now);
    return now;
  }
  const termios& modeBefore() const { return before_; }

 private:
  // The session leader, as a shell: it makes the terminal its controlling terminal, starts the
  // job in a process group of its own (so that stop signals stop it) and reports what becomes of
  // the job.
  int runShell(bool foreground) {
    if (::setsid() < 0 || ::ioctl(slave_, TIOCSCTTY, 0) != 0) return 1;
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      if (foreground) {
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(slave_, ::getpgrp());
        ::signal(SIGTTOU, SIG_DFL);
      }
      if (::dup2(slave_, STDIN_FILENO) < 0 || ::dup2(slave_, STDOUT_FILENO) < 0) ::_exit(8);
      ::_exit(keyboardJob(commands_.readEnd(), reports_.writeEnd()));
    }
    ::setpgid(job, job);
    writeBytes(events_.writeEnd(), std::string(reinterpret_cast<char*>(&job), sizeof(job)));
    for (;;) {
      int status = 0;
      if (::waitpid(job, &status, WUNTRACED) < 0) return 2;
      if (WIFSTOPPED(status)) {
        writeBytes(events_.writeEnd(), "T");
        continue;
      }
      writeBytes(events_.writeEnd(),
                 "E" + std::string(reinterpret_cast<char*>(&status), sizeof(status)));
      return 0;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_ = {};
  Pipe events_;
  Pipe commands_;
  Pipe reports_;
  std::unique_ptr<ForkedChild> shell_;
  pid_t job_ = 0;
};

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof(a.c_cc)) == 0;
}

// Keys one by one, no echo, and ^C still a signal.
bool inKeyMode(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

TEST(TerminalModeTest, LoneEscapeIsEscapeAndSequencesAreDropped) {
  struct Case {
    const char* typed;
    const char* keys;
  };
  const Case cases[] = {
      {"\033", "\033"},          // the Escape key
      {"\033[A", ""},            // cursor up: not Escape, and gone whole
      {"\033OP", ""},            // F1
      {"\033[15~", ""},          // F5
      {"x", "x"},                // so nothing of the sequences was left behind
      {"a\033[Bb", "ab"},        // keys around a sequence stay
      {"\033\033", "\033\033"},  // Escape twice
  };
  TerminalSession session(true);
  ASSERT_TRUE(session.ready());
  EXPECT_TRUE(inKeyMode(session.mode()));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed).substr(1));
    session.type(c.typed);
    EXPECT_EQ(session.keys(), c.keys);
  }
  session.command("e");
  int status = -1;
  ASSERT_EQ(session.nextEvent(&status), "E");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(sameMode(session.mode(), session.modeBefore()));
}

TEST(TerminalModeTest, TerminalIsPutBackOnEveryWayOut) {
  struct Case {
    const char* how;
    int code;    // the exit status, or -1
    int signal;  // the signal that ended it, or 0
  };
  const Case cases[] = {
      {"e", 0, 0},           // the normal end
      {"x", 1, 0},           // exitProgram(1)
      {"^C", -1, SIGINT},    // typed at the terminal
      {"^\\", -1, SIGQUIT},  //
      {"TERM", -1, SIGTERM}, {"HUP", -1, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TerminalSession session(true);
    ASSERT_TRUE(session.ready());
    EXPECT_TRUE(inKeyMode(session.mode()));
    std::string how = c.how;
    if (how == "^C") {
      session.type("\003");
    } else if (how == "^\\") {
      session.type("\034");
    } else if (c.signal != 0) {
      ::kill(session.job(), c.signal);
    } else {
      session.command(c.how);
    }
    int status = -1;
    ASSERT_EQ(session.nextEvent(&status), "E");
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code);
    }
    EXPECT_TRUE(sameMode(session.mode(), session.modeBefore()));
  }
}

// ^Z gives the shell its terminal back as it was; on continuing the run is in key mode again.
TEST(TerminalModeTest, StopPutsTheTerminalBackAndContinueTakesItAgain) {
  TerminalSession session(true);
  ASSERT_TRUE(session.ready());
  session.type("\032");
  int status = -1;
  ASSERT_EQ(session.nextEvent(&status), "T");
  EXPECT_TRUE(sameMode(session.mode(), session.modeBefore()));
  ::kill(session.job(), SIGCONT);
  session.type("z");
  EXPECT_EQ(session.keys(), "z");  // answered once the job runs again, in key mode
  EXPECT_TRUE(inKeyMode(session.mode()));
  session.command("e");
  ASSERT_EQ(session.nextEvent(&status), "E");
  EXPECT_TRUE(sameMode(session.mode(), session.modeBefore()));
}

// A run in the background must not touch the terminal (that would stop it with SIGTTOU), nor
// read it (SIGTTIN): it sees no keys, and it ends normally.
TEST(TerminalModeTest, BackgroundRunLeavesTheTerminalAlone) {
  TerminalSession session(false);
  ASSERT_TRUE(session.ready());
  EXPECT_TRUE(sameMode(session.mode(), session.modeBefore()));
  session.type("x\n");
  EXPECT_EQ(session.keys(), "");
  session.command("e");
  int status = -1;
  ASSERT_EQ(session.nextEvent(&status), "E");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(sameMode(session.mode(), session.modeBefore()));
}

}  // namespace
}  // namespace platform
