// What the keyboard tests of both systems share. The cases on a redirected standard input: every
// byte is a key, and the end of the input (or none at all) means no key. Each case runs in a child
// with its own standard input, since the keyboard decides what its input is once per process; the
// child reads the keys that are waiting, as the tests of the terminal's key mode do too, and
// reports them to the test.
#ifndef LOOPMIX_PLATFORM_KEYBOARD_TEST_SUPPORT_H_
#define LOOPMIX_PLATFORM_KEYBOARD_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace keyboard_cases {

// What the child's standard input is.
enum class Source {
  PIPE,       // a pipe that holds the input and whose writer has closed it
  OPEN_PIPE,  // a pipe that holds the input and whose writer is still there
  FILE,       // a file that holds the input
  DEVICE,     // a device that is at its end at once: /dev/null, NUL
  NONE,       // no standard input at all
};

struct RedirectedCase {
  Source source;
  std::string input;
  std::string keys;
};

inline std::vector<RedirectedCase> redirectedCases() {
  return {
      {Source::PIPE, "\033", "\033"},          // Escape cancels at the first poll
      {Source::PIPE, "ab\033[A", "ab\033[A"},  // no escape sequences off a terminal or console
      {Source::PIPE, "", ""},                  // at once at its end
      {Source::OPEN_PIPE, "q\033", "q\033"},   // the writer is still there: no key, no wait
      {Source::FILE, "x\033", "x\033"},
      {Source::FILE, std::string(1000, 'k'), std::string(1000, 'k')},
      {Source::DEVICE, "", ""},
      {Source::NONE, "", ""},
  };
}

// Reads every key that is waiting, as the mix stage does before a pass.
inline std::string waitingKeys() {
  std::string keys;
  while (platform::keyWaiting()) keys.push_back(static_cast<char>(platform::readKey() & 0xFF));
  return keys;
}

// keys as the child reports them: "count:keys".
inline std::string report(const std::string& keys) {
  return std::to_string(keys.size()) + ":" + keys;
}

// The child's report of the keys waiting at the first look, and again at its end: at its end the
// input stays ended.
inline std::string reportWaitingKeys() {
  std::string keys = waitingKeys();
  keys += waitingKeys();
  return report(keys);
}

}  // namespace keyboard_cases

#endif  // LOOPMIX_PLATFORM_KEYBOARD_TEST_SUPPORT_H_
