#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_target_posix.h"

namespace platform {
namespace {

constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit

bool readLink(const std::string& path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      *target = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool followLinks(std::string* path) {
  for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
    struct stat info;
    if (::lstat(path->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string target;
    if (!readLink(*path, &target) || target.empty()) return false;
    *path = target[0] == '/' ? target : directoryOf(*path) + target;
  }
  return false;
}

void syncDirectory(const std::string& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename has been done either way
  ::close(fd);
}

}  // namespace platform
