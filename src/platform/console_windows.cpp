#include <windows.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/termination_internal.h"
#include "platform/wide_text_windows.h"

namespace platform {
namespace {

enum class Output { UNKNOWN, NONE, CONSOLE, REDIRECTED };

// Output is collected here and written in one go: each message once it is whole, every call at
// once on a console (decided once), and whatever is left before the program ends. Every step is
// taken with termination deferred, so that the console's handler, which writes out the rest before
// the process ends, never writes a message twice or a half one.
struct ConsoleBuffer {
  char bytes[4096];
  size_t used = 0;
  Output output = Output::UNKNOWN;
  HANDLE handle = nullptr;
};

ConsoleBuffer console;

// Standard output is taken as it is when the first message comes.
Output output() {
  if (console.output == Output::UNKNOWN) {
    console.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (console.handle == nullptr || console.handle == INVALID_HANDLE_VALUE) {
      console.output = Output::NONE;
    } else if (GetConsoleMode(console.handle, &mode)) {
      console.output = Output::CONSOLE;
    } else {
      console.output = Output::REDIRECTED;
    }
  }
  return console.output;
}

// The bytes go to a pipe or a file as they are, past the C library and its text mode, so that
// "\n" stays one byte and a log holds what it holds on POSIX. A console is given them as the
// UTF-16 of the UTF-8 that the program holds, so that a name shows as it was typed.
void writeAll(const char* data, size_t count) {
  if (output() == Output::NONE || count == 0) return;
  if (console.output == Output::CONSOLE) {
    std::wstring wide = wideFromUtf8(std::string_view(data, count));
    const wchar_t* next = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD put = 0;
      DWORD chunk = left < 16384 ? static_cast<DWORD>(left) : 16384;
      if (!WriteConsoleW(console.handle, next, chunk, &put, nullptr) || put == 0) return;
      next += put;
      left -= put;
    }
    return;
  }
  while (count > 0) {
    DWORD put = 0;
    DWORD chunk = count < 65536 ? static_cast<DWORD>(count) : 65536;
    // Nowhere to report a console that cannot be written.
    if (!WriteFile(console.handle, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    count -= put;
  }
}

}  // namespace

void flushConsole() {
  TerminationDeferred deferred;
  writeAll(console.bytes, console.used);
  console.used = 0;
}

void print(std::string_view text) {
  TerminationDeferred deferred;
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
  if (endsLine || output() == Output::CONSOLE) flushConsole();
}

}  // namespace platform
