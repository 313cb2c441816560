#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file_stream_posix.h"
#include "platform/name_lookup.h"
#include "platform/replacement_file.h"
#include "platform/replacement_target_posix.h"
#include "platform/temporary_name.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// The replaced file keeps its owner where we may give it (as root, say) and its permission bits
// (set-user-ID and the like are not carried over to a file that we wrote).
void keepOwnerAndMode(int fd, const struct stat& existing) {
  if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
  }
  ::fchmod(fd, existing.st_mode & 0777);
}

// A device or a FIFO cannot be replaced: renaming over it would replace the device node itself.
// It is written in place, as it would be without the replacement. O_NONBLOCK keeps a FIFO that
// nobody reads from hanging the run at the open; it fails instead.
std::unique_ptr<OutputFile> openInPlace(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FileStream>(fd, true);
}

// A temporary file of a replacement that its run left (killed outright, a power cut) is removed
// by a later run that writes a destination in its directory. A run holds a lock on its own from its
// creation to its rename or removal; a later run removes, of the entries that temporaryName()
// makes, each plain file of one name that it can lock at once, holding the lock while it makes
// sure the name is still that file's, and nothing else. A directory that cannot be read is left
// as it is; so is a file system without these locks, where no run holds one either.
void removeAbandoned(const std::string& directory) {
  DIR* entries = ::opendir(directory.empty() ? "." : directory.c_str());
  if (entries == nullptr) return;
  while (dirent* entry = ::readdir(entries)) {
    if (entry->d_name[0] != '.' || !isTemporaryName(entry->d_name)) continue;
    const std::string path = directory + entry->d_name;
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1) {
      continue;
    }
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDONLY | FLAGS);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | FLAGS);
    if (fd < 0) continue;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(entries);
}

// The writer's lock on a new temporary file: the other runs' removeAbandoned() leave it alone while
// it is held. Taken at once after the file's creation; a later run that came in between has the
// file, and has removed it or is about to: TAKEN, and the caller makes another. The lock is held
// through a second descriptor, so that it lasts past the file's close up to the rename (on NFS,
// where it is the server's lock of the process, the close ends it). -1: the file system has no
// such locks, and neither can a later run take one.
constexpr int TAKEN = -2;
int lockAsWriter(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? TAKEN : -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_nlink == 0) return TAKEN;
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// The temporary file beside the destination, renamed over it by finish() and removed otherwise.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(int fd, int lock, std::string destination)
      : file_(fd, true), lock_(lock), destination_(std::move(destination)) {}
  ~ReplacementFile() override {
    if (!finished_) {
      file_.discard();
      pending_.remove();
    }
    letGo();
  }

  uint32_t read(void* data, uint32_t count) override { return file_.read(data, count); }
  bool write(const void* data, uint32_t count) override { return file_.write(data, count); }
  void skip(uint32_t count) override { file_.skip(count); }
  bool atEnd() const override { return file_.atEnd(); }
  bool failed() const override { return file_.failed(); }
  uint64_t remaining() const override { return file_.remaining(); }

  bool finish() override {
    if (finished_) return false;
    finished_ = true;
    bool kept = file_.finish();
    if (kept) {
      TerminationDeferred deferred;
      kept = pending_.noted() && ::rename(pending_.path().c_str(), destination_.c_str()) == 0;
      if (kept) pending_.forget();
    }
    if (!kept) {
      pending_.remove();
      letGo();
      return false;
    }
    letGo();
    syncDirectory(directoryOf(destination_));
    return true;
  }

  PendingFile& pending() { return pending_; }

 private:
  void letGo() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }

  FileStream file_;
  int lock_;  // the writer's lock, or -1
  std::string destination_;
  PendingFile pending_;
  bool finished_ = false;
};

}  // namespace

uint64_t temporaryNameEntropy() {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
         (static_cast<uint64_t>(::getpid()) << 16);
}

std::unique_ptr<OutputFile> createReplacement(std::string_view path) {
  installTerminationHandlers();
  std::string destination = resolveCaseBlind(path);
  if (!followLinks(&destination)) return nullptr;
  struct stat existing;
  bool exists = ::lstat(destination.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return nullptr;
    if (!S_ISREG(existing.st_mode)) return openInPlace(destination);
    // The user may not write this file, so it is not replaced either, though the directory
    // would allow the rename.
    if (::access(destination.c_str(), W_OK) != 0) return nullptr;
  } else if (errno != ENOENT) {
    return nullptr;
  }
  std::string directory = directoryOf(destination);
  std::string name = destination.substr(directory.size());
  if (name.empty()) return nullptr;
  removeAbandoned(directory);
  // A new file gets the mode that any new file gets here (0666 less the umask); the kernel
  // applies the umask.
  mode_t mode = exists ? (existing.st_mode & 0777) : 0666;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    std::string temporary = temporaryName(directory, name);
    TerminationDeferred deferred;
    int fd = ::open(temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    int lock = lockAsWriter(fd);
    if (lock == TAKEN) {
      ::close(fd);
      continue;
    }
    auto file = std::make_unique<ReplacementFile>(fd, lock, destination);
    file->pending().note(std::move(temporary));
    if (exists) keepOwnerAndMode(fd, existing);
    return file;
  }
  return nullptr;
}

}  // namespace platform
