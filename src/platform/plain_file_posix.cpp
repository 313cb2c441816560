#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_stream_posix.h"
#include "platform/name_lookup.h"
#include "platform/plain_file.h"

namespace platform {

// Emptied only once it is known to be a plain file of its own name: never a file that a symbolic
// link of that name points to, nor a FIFO (whose open would wait for a reader) or a device.
std::unique_ptr<OutputFile> createPlainFile(std::string_view path) {
  std::string name = resolveCaseBlind(path);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0666);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The intermediate file lives for one run only: a crash loses the run with it, so it is not
  // forced to disk. Its writes and its close are still checked.
  return std::make_unique<FileStream>(fd, true, false);
}

}  // namespace platform
