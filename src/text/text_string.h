// String: a counted text that owns its zero-terminated buffer. Used for the command line, the file
// names and the sample's fixed-width name.
#ifndef LOOPMIX_TEXT_TEXT_STRING_H_
#define LOOPMIX_TEXT_TEXT_STRING_H_

#include <cstdint>
#include <string_view>

struct String {
  // The buffer holds length + 1 bytes and capacity must say so in 16 bits, so this is the longest
  // text a String holds. A longer text is cut to it.
  static constexpr uint16_t MAX_LENGTH = 65534;

  // An empty String without a buffer.
  String() = default;

  // A copy of text (null counts as empty). Even an empty text gets a buffer: its terminator.
  explicit String(const char* text);
  explicit String(std::string_view text);

  // Exactly width characters: text cut to width, or padded with blanks. Null counts as empty.
  String(const char* text, uint16_t width);

  // Copies never share a buffer, and an empty copy has none.
  String(const String& other);
  String& operator=(const String& other);
  ~String();

  // Turns a to z into A to Z in place; every other byte, those from 128 up included, stays.
  String& toUpper();

  // The text; "" when there is no buffer.
  const char* text() const { return chars != nullptr ? chars : ""; }
  std::string_view view() const { return std::string_view(text(), length); }

  char* chars = nullptr;  // null when there is no buffer
  uint16_t length = 0;    // characters in the text
  uint16_t capacity = 0;  // bytes in the buffer, length + 1; 0 without a buffer

 private:
  void assign(const char* text, uint16_t count);
};

#endif  // LOOPMIX_TEXT_TEXT_STRING_H_
