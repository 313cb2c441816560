#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_stream_posix.h"
#include "platform/name_lookup.h"
#include "platform/plain_file.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// name open for writing and empty, a plain file of that one name; -1 when that cannot be had.
// Emptied only once it is known to be a plain file of its own name: never a file that a symbolic
// link of that name points to, nor a FIFO (whose open would wait for a reader) or a device. One
// with other names is unlinked and made anew, once: a file that is there again by then was put
// there by someone else, and is left to them.
int openOwnFile(const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.c_str(), attempt == 0 ? flags : flags | O_EXCL, 0666);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return -1;
    }
    if (info.st_nlink > 1) {
      ::close(fd);
      if (::unlink(name.c_str()) != 0) return -1;
      continue;
    }
    // Only a file that holds bytes is emptied: a file system may take a file cut to nothing for
    // one being replaced in place and write it out to its disk as soon as it is closed (ext4
    // does), which the intermediate file, removed at the end of the run, never needs.
    if (info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  return -1;
}

}  // namespace

std::unique_ptr<OutputFile> createPlainFile(std::string_view path) {
  installTerminationHandlers();
  std::string name = resolveCaseBlind(path);
  // The file and the note that a signal removes it come and go together.
  TerminationDeferred deferred;
  int fd = openOwnFile(name);
  if (fd < 0) return nullptr;
  plainFileNote().note(std::move(name), EarlyEnd::SIGNAL);
  // The intermediate file lives for one run only: a crash loses the run with it, so it is not
  // forced to disk. Its writes and its close are still checked.
  return std::make_unique<FileStream>(fd, true, false);
}

}  // namespace platform
