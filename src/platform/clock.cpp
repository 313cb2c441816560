#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

// The C library's clock and environment answer alike on POSIX and on Windows, so this is both
// systems' side.

namespace platform {
namespace {

// SOURCE_DATE_EPOCH, when it is digits only. Only the low bits matter to the caller, so a number
// of any length is taken modulo 2^64 as it is read.
bool epochFromEnvironment(uint64_t* seconds) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  uint64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*c - '0');
  }
  *seconds = value;
  return true;
}

}  // namespace

uint64_t currentTimeSeconds() {
  uint64_t seconds = 0;
  if (epochFromEnvironment(&seconds)) return seconds;
  return static_cast<uint64_t>(std::time(nullptr));
}

}  // namespace platform
