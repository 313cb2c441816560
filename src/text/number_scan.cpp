#include "text/number_scan.h"

ScanResult scanUnsigned(const char* text, uint64_t maximum, uint64_t* value) {
  const char* c = text;
  // The blanks that the C library's scan skips.
  while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\v' || *c == '\f' || *c == '\r') ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') {
    negative = *c == '-';
    ++c;
  }
  if (*c < '0' || *c > '9') return ScanResult::NO_NUMBER;
  uint64_t number = 0;
  bool fits = true;
  for (; *c >= '0' && *c <= '9'; ++c) {
    uint64_t digit = static_cast<uint64_t>(*c - '0');
    if (digit > maximum || number > (maximum - digit) / 10) fits = false;
    if (fits) number = number * 10 + digit;
  }
  // A negative number never fits an unsigned setting; the C library would wrap it instead.
  if (!fits || negative) return ScanResult::TOO_LARGE;
  *value = number;
  return ScanResult::OK;
}
