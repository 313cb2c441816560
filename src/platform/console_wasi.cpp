#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"

namespace platform {
namespace {

// Output is collected here and written in one go: each message once it is whole, every call at
// once when standard output is a terminal (decided once), and whatever is left before the
// program ends. No signal can come between (WASI has none), so nothing guards the buffer.
struct ConsoleBuffer {
  char bytes[4096];
  size_t used = 0;
  int terminal = -1;  // -1 until first asked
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

}  // namespace

void flushConsole() {
  writeAll(console.bytes, console.used);
  console.used = 0;
}

void print(std::string_view text) {
  if (text.size() > sizeof(console.bytes) - console.used) {
    flushConsole();
    if (text.size() > sizeof(console.bytes)) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(console.bytes + console.used, text.data(), text.size());
  console.used += text.size();
  bool endsLine = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  if (endsLine || toTerminal()) flushConsole();
}

}  // namespace platform
