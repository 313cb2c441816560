// The messages of the console tests of both systems: each case is printed by a child whose
// standard output is a pipe, and must reach it byte for byte, however the messages fall on the
// console's buffer of 4096 bytes.
#ifndef LOOPMIX_PLATFORM_CONSOLE_TEST_SUPPORT_H_
#define LOOPMIX_PLATFORM_CONSOLE_TEST_SUPPORT_H_

#include <string>
#include <vector>

namespace console_cases {

// Bytes that show where each one came from, so that a lost, doubled or moved block shows.
inline std::string numbered(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('A' + i % 23));
  return bytes;
}

struct PrintCase {
  const char* comment;
  std::vector<std::string> messages;
};

inline std::vector<PrintCase> printCases() {
  return {
      {"a progress line and its return", {"  Working 5% < Press ESC to cancel >\r", "done\n"}},
      {"a zero byte and bytes above 127", {std::string("a\0b", 3), "\xFF\x80\n"}},
      {"line ends of both kinds, each one byte", {"a\n", "\r\n", "\n\n", "b\r"}},
      {"empty messages", {"", "x", ""}},
      {"messages that fill the buffer exactly, then one more", {numbered(4000), numbered(96), "y"}},
      {"one that does not fit what is left", {numbered(4000), numbered(200), "z"}},
      {"one larger than the whole buffer, between small ones", {"head", numbered(10000), "tail"}},
      {"many small ones", std::vector<std::string>(3000, "ab")},
  };
}

inline std::string joined(const PrintCase& c) {
  std::string all;
  for (const std::string& message : c.messages) all += message;
  return all;
}

}  // namespace console_cases

#endif  // LOOPMIX_PLATFORM_CONSOLE_TEST_SUPPORT_H_
