#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/termination.h"
#include "platform/termination_internal.h"
#include "platform/working_directory_lock.h"

namespace platform {
namespace {

// Where the keys of directories are: the system's temporary folder, the same for every user and
// every run (not the user's TMPDIR), so that all runs in one directory find the same key.
constexpr const char* KEY_FOLDER = "/tmp";

// How often a key that its holder removed on the way out is made anew before the run gives up:
// each time another run came first.
constexpr int KEY_ATTEMPTS = 100;

// The current directory, open and locked while held. The lock is on the directory itself, so no
// file is left in it, and the kernel drops it when the process ends, however it ends.
int heldDirectory = -1;

// The directory's key, open and locked while held, and the note that removes it when the program
// ends before releaseWorkingDirectory().
int heldKey = -1;
PendingFile keyNote;

bool lockWaiting(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

// A directory that cannot be opened for reading (a drop folder, mode 0333) cannot be locked
// itself; every run in it takes turns through a key named after its device and inode instead,
// a file in KEY_FOLDER. The key is removed by its holder as it lets go, while it still holds it;
// a run that waited for it then holds a file that has no name any more, and takes the new one.
// Readable by everyone, whatever the umask, since another user's run locks it through a
// descriptor open for reading. A run ended while it waits leaves the key for the next. False when
// no key can be had: KEY_FOLDER cannot be written, or a key there cannot be opened or is not a
// plain file.
bool holdKey() {
  struct stat directory;
  if (::stat(".", &directory) != 0) return false;
  char name[96];
  std::snprintf(name, sizeof(name), "%s/loopmix-%llx-%llx.lock", KEY_FOLDER,
                static_cast<unsigned long long>(directory.st_dev),
                static_cast<unsigned long long>(directory.st_ino));
  for (int attempt = 0; attempt < KEY_ATTEMPTS; ++attempt) {
    // No thread of the program makes files meanwhile, so the process's umask may be set aside.
    const mode_t umask = ::umask(0);
    int fd =
        ::open(name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    ::umask(umask);
    if (fd < 0) return false;
    struct stat key;
    if (::fstat(fd, &key) != 0 || !S_ISREG(key.st_mode)) {
      ::close(fd);
      return false;
    }
    if (key.st_uid == ::geteuid() && (key.st_mode & 0777) != 0644) (void)::fchmod(fd, 0644);
    if (!lockWaiting(fd)) {
      ::close(fd);
      return false;
    }
    struct stat named;
    if (::stat(name, &named) == 0 && named.st_dev == key.st_dev && named.st_ino == key.st_ino) {
      heldKey = fd;
      keyNote.note(name);
      return true;
    }
    ::close(fd);
  }
  return false;
}

}  // namespace

// The directory first, where it can be had, then the key: runs that cannot open the directory
// take turns with those that can through the key alone, so every run takes it, and all in the
// same order, so that none waits for a lock held by one that waits for it. A run that holds the
// directory goes on without the key where none can be had: only a run that cannot open the
// directory and finds a key place that this one could not use could then overlap with it.
bool holdWorkingDirectory() {
  if (heldDirectory >= 0 || heldKey >= 0) return true;
  installTerminationHandlers();
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && !lockWaiting(fd)) {
    ::close(fd);
    fd = -1;
  }
  if (!holdKey() && fd < 0) return false;
  heldDirectory = fd;
  return true;
}

void releaseWorkingDirectory() {
  if (heldKey >= 0) {
    keyNote.remove();
    ::close(heldKey);
    heldKey = -1;
  }
  if (heldDirectory >= 0) {
    ::flock(heldDirectory, LOCK_UN);
    ::close(heldDirectory);
    heldDirectory = -1;
  }
}

}  // namespace platform
