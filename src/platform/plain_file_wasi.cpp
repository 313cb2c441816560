#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_stream_posix.h"
#include "platform/name_lookup.h"
#include "platform/plain_file.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// name open for writing and empty, a plain file of that one name; -1 when that cannot be had. As
// on POSIX (plain_file_posix.cpp), but a host may open through a symbolic link whatever the flags
// say (node's WASI does), so the name is looked at before it is opened: only a plain file of its
// own is emptied, and a new one is made only where nothing is, a dangling link included. One with
// other names is unlinked and made anew, once: a file that is there again by then was put there by
// someone else, and is left to them. Only a file that was there is emptied: a new one is empty.
int openOwnFile(const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat named;
    const bool exists = ::lstat(name.c_str(), &named) == 0;
    if (!exists && errno != ENOENT) return -1;
    if (exists && (attempt > 0 || !S_ISREG(named.st_mode))) return -1;
    if (exists && named.st_nlink > 1) {
      if (::unlink(name.c_str()) != 0) return -1;
      continue;
    }
    int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | (exists ? 0 : O_CREAT | O_EXCL), 0666);
    if (fd < 0) return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (exists && (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
                    ::ftruncate(fd, 0) != 0))) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

}  // namespace

std::unique_ptr<OutputFile> createPlainFile(std::string_view path) {
  installTerminationHandlers();
  std::string name = resolveCaseBlind(path);
  int fd = openOwnFile(name);
  if (fd < 0) return nullptr;
  plainFileNote().note(std::move(name), EarlyEnd::SIGNAL);
  // The intermediate file lives for one run only: it is not forced to disk.
  return std::make_unique<FileStream>(fd, true, false);
}

}  // namespace platform
