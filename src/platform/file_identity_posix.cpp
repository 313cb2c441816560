#include <sys/stat.h>

#include <string>

#include "platform/file_identity.h"
#include "platform/name_lookup.h"

namespace platform {

std::optional<FileIdentity> fileIdentity(std::string_view path) {
  std::string found = resolveCaseBlind(path);
  struct stat info;
  if (::stat(found.c_str(), &info) != 0) return std::nullopt;
  FileIdentity identity;
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.fileLow = static_cast<uint64_t>(info.st_ino);
  return identity;
}

}  // namespace platform
