#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/name_lookup.h"
#include "platform/replacement_file.h"
#include "platform/replacement_probe.h"

namespace platform {

bool replacementPossible(std::string_view path) {
  std::string found = resolveCaseBlind(path);
  struct stat info;
  if (::stat(found.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return ::access(found.c_str(), W_OK) == 0;
  }
  return createReplacement(path) != nullptr;
}

}  // namespace platform
