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
#include "platform/replacement_target_posix.h"
#include "platform/temporary_name.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"

// The POSIX replacement (replacement_file_posix.cpp) without what WASI lacks: file permissions
// and owners, which it neither reads nor sets, and locks, so that a temporary file left beside a
// destination is never taken for an abandoned one (a page's folder never holds one: it is made
// for the run; under node another run may be writing it). The rest is the same, the links
// followed as there (replacement_target_posix.h): the temporary file beside the destination,
// flushed to disk, renamed over it, removed on every other way out.
namespace platform {
namespace {

// A device (node maps the host's /dev/null, say) cannot be replaced: it is written in place.
std::unique_ptr<OutputFile> openInPlace(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileStream>(fd, true);
}

// The temporary file beside the destination, renamed over it by finish() and removed otherwise.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(int fd, std::string destination)
      : file_(fd, true), destination_(std::move(destination)) {}
  ~ReplacementFile() override {
    if (!finished_) {
      file_.discard();
      pending_.remove();
    }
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
    kept = kept && pending_.noted() && ::rename(pending_.path().c_str(), destination_.c_str()) == 0;
    if (!kept) {
      pending_.remove();
      return false;
    }
    pending_.forget();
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

// No process ids: the clock alone, to the nanosecond where the host gives it.
uint64_t temporaryNameEntropy() {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30);
}

std::unique_ptr<OutputFile> createReplacement(std::string_view path) {
  installTerminationHandlers();
  std::string destination = resolveCaseBlind(path);
  if (!followLinks(&destination)) return nullptr;
  struct stat existing;
  if (::lstat(destination.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return nullptr;
    if (!S_ISREG(existing.st_mode)) return openInPlace(destination);
  } else if (errno != ENOENT) {
    return nullptr;
  }
  std::string directory = directoryOf(destination);
  std::string name = destination.substr(directory.size());
  if (name.empty()) return nullptr;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    std::string temporary = temporaryName(directory, name);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    auto file = std::make_unique<ReplacementFile>(fd, destination);
    file->pending().note(std::move(temporary));
    return file;
  }
  return nullptr;
}

}  // namespace platform
