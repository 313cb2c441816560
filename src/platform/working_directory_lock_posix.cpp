#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/working_directory_lock.h"

namespace platform {
namespace {

// The current directory, open and locked while held. The lock is on the directory itself, so no
// lock file is left behind, and the kernel drops it when the process ends, however it ends.
int heldDirectory = -1;

}  // namespace

bool holdWorkingDirectory() {
  if (heldDirectory >= 0) return true;
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return false;
  }
  heldDirectory = fd;
  return true;
}

void releaseWorkingDirectory() {
  if (heldDirectory < 0) return;
  ::flock(heldDirectory, LOCK_UN);
  ::close(heldDirectory);
  heldDirectory = -1;
}

}  // namespace platform
