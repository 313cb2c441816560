#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file_stream_posix.h"
#include "platform/name_lookup.h"
#include "platform/replacement_file.h"
#include "platform/temporary_name.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit

// "a/b/c" gives "a/b/", "c" gives "".
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

// Follows the symbolic links at the last component of *path until it names something that is not
// a link (or nothing): the file that writing through the name would reach, so that the rename
// replaces that file in its own directory and leaves the link as it is. A relative link is read
// from the link's directory. False for a loop, or a link that cannot be read.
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

// The temporary file beside the destination, renamed over it by finish() and removed otherwise.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(int fd, std::string destination)
      : file_(fd, true), destination_(std::move(destination)) {}
  ~ReplacementFile() override {
    if (finished_) return;
    file_.discard();
    pending_.remove();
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
      return false;
    }
    syncDirectory(directoryOf(destination_));
    return true;
  }

  PendingFile& pending() { return pending_; }

 private:
  FileStream file_;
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
    auto file = std::make_unique<ReplacementFile>(fd, destination);
    file->pending().note(std::move(temporary));
    if (exists) keepOwnerAndMode(fd, existing);
    return file;
  }
  return nullptr;
}

}  // namespace platform
