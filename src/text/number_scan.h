// Reading an unsigned decimal number out of an option, the way the C library's formatted scan
// does, but telling when the number does not fit instead of letting it wrap.
#ifndef LOOPMIX_TEXT_NUMBER_SCAN_H_
#define LOOPMIX_TEXT_NUMBER_SCAN_H_

#include <cstdint>

enum class ScanResult {
  NO_NUMBER,  // no digits: the variable keeps its value
  OK,         // *value holds the number
  TOO_LARGE,  // the number is above maximum, or negative
};

// Skips leading blanks, takes an optional sign, then the digits up to the first non-digit. The
// rest of the text is ignored.
ScanResult scanUnsigned(const char* text, uint64_t maximum, uint64_t* value);

#endif  // LOOPMIX_TEXT_NUMBER_SCAN_H_
