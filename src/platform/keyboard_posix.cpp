#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/escape_sequence.h"
#include "platform/keyboard.h"
#include "platform/terminal_mode.h"
#include "platform/termination.h"

// macOS's poll() does not take devices (its manual says so under BUGS) and answers POLLNVAL for a
// terminal, which would end the keyboard at the first look. There select() asks instead, as it
// does in the portable build, so that this way is tested on Linux too. Nothing in a header tells
// of the fault, so it goes by the system's name.
#if defined(__APPLE__) || LOOPMIX_PORTABLE_POSIX
#define LOOPMIX_KEYS_BY_SELECT 1
#else
#define LOOPMIX_KEYS_BY_SELECT 0
#endif

namespace platform {
namespace {

enum class Input { UNKNOWN, NONE, STREAM, TERMINAL };

// What standard input holds for a read that must not wait.
enum class Waiting {
  NOTHING,        // no bytes yet, or no answer
  BYTES,          // a read returns at once
  BYTES_HUNG_UP,  // a read returns at once, and the other side has gone
  ENDED,          // an error, a hangup without bytes, or no standard input
};

// Bytes read from standard input and not yet handed out as keys.
struct KeyBuffer {
  Input input = Input::UNKNOWN;
  bool ended = false;  // end of input, a hangup or an error: nothing more will come
  uint8_t bytes[256];
  size_t start = 0;
  size_t end = 0;
};

KeyBuffer keys;

#if LOOPMIX_KEYS_BY_SELECT

// select() tells no hangup apart: a terminal that hung up reads as ready, and its read fails or
// returns nothing, as one in key mode does when no key is there.
Waiting inputWaiting() {
  int ready;
  fd_set readable;
  do {
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    struct timeval now = {};
    ready = ::select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &now);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return errno == EBADF ? Waiting::ENDED : Waiting::NOTHING;
  return ready > 0 ? Waiting::BYTES : Waiting::NOTHING;
}

#else

Waiting inputWaiting() {
  struct pollfd waiting = {STDIN_FILENO, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&waiting, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return Waiting::NOTHING;
  // POLLHUP without data, POLLERR, or POLLNVAL (no standard input)
  if ((waiting.revents & POLLIN) == 0) return Waiting::ENDED;
  return (waiting.revents & POLLHUP) != 0 ? Waiting::BYTES_HUNG_UP : Waiting::BYTES;
}

#endif  // LOOPMIX_KEYS_BY_SELECT

// Reads what is waiting, without blocking, into the free space behind the buffered bytes. One
// look when nothing is waiting. On a terminal in key mode a read returns at once; on a pipe or a
// file, one that was reported ready does too.
void readWaiting() {
  if (keys.ended) return;
  if (keys.start == keys.end) keys.start = keys.end = 0;
  if (keys.start > 0) {
    std::memmove(keys.bytes, keys.bytes + keys.start, keys.end - keys.start);
    keys.end -= keys.start;
    keys.start = 0;
  }
  if (keys.end == sizeof(keys.bytes)) return;
  Waiting waiting = inputWaiting();
  if (waiting == Waiting::NOTHING) return;
  if (waiting == Waiting::ENDED) {
    keys.ended = true;
    return;
  }
  ssize_t got;
  do {
    got = ::read(STDIN_FILENO, keys.bytes + keys.end, sizeof(keys.bytes) - keys.end);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    keys.end += static_cast<size_t>(got);
  } else if (got < 0 || keys.input == Input::STREAM || waiting == Waiting::BYTES_HUNG_UP) {
    keys.ended = true;  // a terminal in key mode also reads 0 bytes when there are none yet
  }
}

// Drops the escape sequences at the front of the buffer. On a terminal the bytes that follow an
// ESC are read first, so that "waiting right behind it" means what has arrived so far.
void dropEscapeSequences() {
  while (keys.start < keys.end && keys.bytes[keys.start] == ESCAPE_BYTE) {
    readWaiting();
    size_t length = escapeSequenceLength(keys.bytes + keys.start, keys.end - keys.start);
    if (length == 1) return;
    keys.start += length;
  }
}

}  // namespace

// Whether there is any standard input is decided here once, before the program opens a file that
// could take over a closed descriptor 0.
void startKeyboard() {
  if (keys.input != Input::UNKNOWN) return;
  installTerminationHandlers();
  if (::fcntl(STDIN_FILENO, F_GETFL) < 0) {
    keys.input = Input::NONE;
    keys.ended = true;
  } else if (enterKeyMode()) {
    keys.input = Input::TERMINAL;
  } else {
    keys.input = Input::STREAM;
  }
}

bool keyWaiting() {
  startKeyboard();
  // In the background the terminal's input belongs to the shell; reading it would stop us.
  if (keys.input == Input::TERMINAL && !keyModeInForce()) return false;
  for (;;) {
    if (keys.start == keys.end) readWaiting();
    if (keys.start == keys.end) return false;
    if (keys.input != Input::TERMINAL) return true;
    dropEscapeSequences();
    if (keys.start < keys.end) return true;
  }
}

int readKey() {
  if (keys.start == keys.end && !keyWaiting()) return 0;
  return keys.bytes[keys.start++];
}

bool keysEnded() {
  startKeyboard();
  return keys.ended && keys.start == keys.end;
}

}  // namespace platform
