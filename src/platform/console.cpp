#include "platform/console.h"

namespace platform {

void printNumber(uint64_t value) {
  char digits[20];
  size_t start = sizeof(digits);
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  print(std::string_view(digits + start, sizeof(digits) - start));
}

}  // namespace platform
