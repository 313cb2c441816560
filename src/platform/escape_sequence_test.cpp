#include "platform/escape_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Case {
  const char* waiting;  // the bytes waiting from an ESC on
  size_t length;        // 1: the Escape key; otherwise the bytes of another key, dropped whole
};

const Case CASES[] = {
    {"\033", 1},        // Escape alone
    {"\033\033", 1},    // Escape pressed twice: the first one counts
    {"\033\033[A", 1},  //
    {"\033[A", 3},      // cursor up
    {"\033[Ax", 3},     // a key typed after it stays
    {"\033[1;5C", 6},   // ctrl + cursor right
    {"\033[15~", 5},    // F5
    {"\033[200~", 6},   // the start of a bracketed paste
    {"\033OP", 3},      // F1 (SS3)
    {"\033O2Q", 4},     // shift + F2 from older terminals
    {"\033[[A", 4},     // F1 on the Linux console
    {"\033x", 2},       // Alt + x
    {"\033[", 2},       // cut short: what is there goes
    {"\033[12", 4},     //
    {"\033O", 2},       //
    {"\033[\x01", 2},   // not a final byte: the control character is a key of its own
};

TEST(EscapeSequenceTest, ALoneEscapeIsTheKeyAndASequenceIsDroppedWhole) {
  for (const Case& c : CASES) {
    std::string bytes = c.waiting;
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_EQ(escapeSequenceLength(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              c.length);
  }
}

}  // namespace
}  // namespace platform
