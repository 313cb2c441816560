#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_stream_posix.h"
#include "platform/name_lookup.h"

namespace platform {

namespace {

// The size of a plain file open for reading; UNKNOWN_SIZE for a pipe, a device or one being
// written.
uint64_t sizeOf(int fd, bool forWriting) {
  struct stat info;
  if (forWriting || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Stream::UNKNOWN_SIZE;
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace

FileStream::FileStream(int fd, bool forWriting, bool syncOnFinish)
    : BufferedFile(forWriting, sizeOf(fd, forWriting)), fd_(fd), syncOnFinish_(syncOnFinish) {}

FileStream::~FileStream() {
  if (fd_ >= 0) {
    if (forWriting()) flushBuffer();
    ::close(fd_);
  }
}

size_t FileStream::readSome(uint8_t* data, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd_, data + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool FileStream::writeOut(const uint8_t* data, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd_, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a full disk, a file size limit, a device error
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool FileStream::seekForward(uint64_t count) {
  return ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) >= 0;
}

uint32_t FileStream::readAt(uint64_t offset, void* data, uint32_t count) const {
  // pread leaves the descriptor's own offset alone, so threads reading at once do not disturb each
  // other or the buffered reads.
  uint8_t* out = static_cast<uint8_t*>(data);
  uint32_t done = 0;
  while (done < count) {
    ssize_t got =
        ::pread(fd_, out + done, count - done, static_cast<off_t>(position() + offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

namespace {

// What fsync answers for a file that has no disk to be forced to: a pipe, a terminal or a device
// (Linux says EINVAL, macOS ENOTSUP), a read-only file system, or a WASI host that keeps its files
// in memory and has no such call (ENOSYS). The data went where it goes.
bool cannotSync(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ENOSYS;
}

}  // namespace

bool FileStream::finish() {
  if (fd_ < 0) return false;
  bool ok = flushBuffer();
  if (ok && syncOnFinish_ && ::fsync(fd_) != 0 && !cannotSync(errno)) ok = false;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (!ok) markFailed();
  return ok;
}

void FileStream::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  dropBuffer();
}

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
  return std::make_unique<FileStream>(fd, false);
}

bool removeFile(std::string_view path) {
  std::string found = resolveCaseBlind(path);
  return ::unlink(found.c_str()) == 0;
}

}  // namespace platform
