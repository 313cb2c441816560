#include "text/text_string.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t clampedLength(size_t length) {
  return static_cast<uint16_t>(std::min<size_t>(length, String::MAX_LENGTH));
}

}  // namespace

String::String(const char* text) : String(std::string_view(text != nullptr ? text : "")) {}

String::String(std::string_view text) { assign(text.data(), clampedLength(text.size())); }

String::String(const char* text, uint16_t width) {
  width = std::min(width, MAX_LENGTH);
  chars = new char[width + 1u];
  length = width;
  capacity = static_cast<uint16_t>(width + 1u);
  uint16_t copied = 0;
  if (text != nullptr) {
    while (copied < width && text[copied] != '\0') {
      chars[copied] = text[copied];
      ++copied;
    }
  }
  std::memset(chars + copied, ' ', width - copied);
  chars[width] = '\0';
}

String::String(const String& other) {
  if (other.length > 0) assign(other.chars, other.length);
}

String& String::operator=(const String& other) {
  if (this == &other) return *this;
  delete[] chars;
  chars = nullptr;
  length = 0;
  capacity = 0;
  if (other.length > 0) assign(other.chars, other.length);
  return *this;
}

String::~String() { delete[] chars; }

String& String::toUpper() {
  for (uint16_t i = 0; i < length; ++i) {
    if (chars[i] >= 'a' && chars[i] <= 'z') chars[i] = static_cast<char>(chars[i] - 'a' + 'A');
  }
  return *this;
}

void String::assign(const char* text, uint16_t count) {
  chars = new char[count + 1u];
  if (count > 0) std::memcpy(chars, text, count);
  chars[count] = '\0';
  length = count;
  capacity = static_cast<uint16_t>(count + 1u);
}
