#include "platform/escape_sequence.h"

#include <algorithm>

namespace platform {
namespace {

// ECMA-48: parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F come before one final
// byte 0x40-0x7E.
bool isParameterOrIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

size_t escapeSequenceLength(const uint8_t* bytes, size_t count) {
  if (count < 2 || bytes[1] == ESCAPE_BYTE) return 1;
  if (bytes[1] != '[' && bytes[1] != 'O') return 2;
  if (bytes[1] == '[' && count > 2 && bytes[2] == '[') return std::min<size_t>(count, 4);
  size_t length = 2;
  while (length < count && isParameterOrIntermediate(bytes[length])) ++length;
  if (length < count && isFinal(bytes[length])) ++length;
  return length;
}

}  // namespace platform
