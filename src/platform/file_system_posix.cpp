#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/name_lookup.h"
#include "platform/posix_file.h"

namespace platform {

std::unique_ptr<Stream> openForReading(std::string_view path) {
  std::string found = resolveCaseBlind(path);
  int fd;
  do {
    fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  // A directory opens for reading on POSIX, but it is not a file the program can read. The lookup
  // took the entry as written when it exists, so a file whose name differs only in case does not
  // stand in for it.
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, false);
}

bool removeFile(std::string_view path) {
  std::string found = resolveCaseBlind(path);
  return ::unlink(found.c_str()) == 0;
}

}  // namespace platform
