#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// Output is collected here and written in one go: each message once it is whole, every call at
// once when standard output is a terminal (decided once), and whatever is left before the
// program ends.
struct ConsoleBuffer {
  char bytes[4096];
  size_t used = 0;
  int terminal = -1;  // -1 until first asked
  // Set while bytes go out, so that a signal handler does not write them a second time.
  volatile sig_atomic_t writing = 0;
};

ConsoleBuffer console;

bool toTerminal() {
  if (console.terminal < 0) console.terminal = isatty(STDOUT_FILENO) ? 1 : 0;
  return console.terminal == 1;
}

void writeAll(const char* data, size_t count) {
  while (count > 0) {
    ssize_t put = ::write(STDOUT_FILENO, data, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere to report a console that cannot be written
    data += put;
    count -= static_cast<size_t>(put);
  }
}

// Marks the console as being written while it lives.
class Writing {
 public:
  Writing() {
    console.writing = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~Writing() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    console.writing = 0;
  }
};

}  // namespace

void flushConsole() {
  Writing writing;
  writeAll(console.bytes, console.used);
  console.used = 0;
}

// The bytes up to `used` are whole messages: print() copies a message in before it counts it.
void flushConsoleOnSignal() {
  if (console.writing) return;
  int savedErrno = errno;
  writeAll(console.bytes, console.used);
  errno = savedErrno;
}

void print(std::string_view text) {
  if (text.size() > sizeof(console.bytes) - console.used) {
    flushConsole();
    if (text.size() > sizeof(console.bytes)) {
      Writing writing;
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(console.bytes + console.used, text.data(), text.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  console.used += text.size();
  bool endsLine = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  if (endsLine || toTerminal()) flushConsole();
}

}  // namespace platform
