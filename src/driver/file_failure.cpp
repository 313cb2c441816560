#include "driver/file_failure.h"

#include <string>

#include "platform/termination.h"

void failOnFile(std::string_view message, std::string_view path) {
  std::string text;
  text.reserve(message.size() + path.size() + 1);
  text.append(message).append(path).push_back('\n');
  platform::fatal(text);
}
