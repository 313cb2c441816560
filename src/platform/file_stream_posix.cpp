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

FileStream::FileStream(int fd, bool forWriting, bool syncOnFinish)
    : fd_(fd),
      forWriting_(forWriting),
      syncOnFinish_(syncOnFinish),
      size_(UNKNOWN_SIZE),
      buffer_(new uint8_t[BUFFER_SIZE]) {
  struct stat info;
  if (!forWriting && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<uint64_t>(info.st_size);
  }
}

FileStream::~FileStream() {
  if (fd_ >= 0) {
    if (forWriting_) flushBuffer();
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

uint32_t FileStream::read(void* data, uint32_t count) {
  uint8_t* out = static_cast<uint8_t*>(data);
  uint32_t done = 0;
  while (done < count && !atEnd_) {
    uint32_t buffered = bufferEnd_ - bufferStart_;
    if (buffered > 0) {
      uint32_t take = std::min(buffered, count - done);
      std::memcpy(out + done, buffer_.get() + bufferStart_, take);
      bufferStart_ += take;
      done += take;
      continue;
    }
    uint32_t wanted = count - done;
    // What is left of a large request goes straight into the caller's memory, however little,
    // so that the buffer is empty for the next one: refilled here, it would carry a block's worth
    // into every following request and each block of a sample chunk would be copied twice.
    if (count >= BUFFER_SIZE / 4) {
      size_t got = readSome(out + done, wanted);
      done += static_cast<uint32_t>(got);
      if (got < wanted) atEnd_ = true;
    } else {
      size_t got = readSome(buffer_.get(), BUFFER_SIZE);
      bufferStart_ = 0;
      bufferEnd_ = static_cast<uint32_t>(got);
      if (got == 0) atEnd_ = true;
    }
  }
  position_ += done;
  if (done < count) atEnd_ = true;
  return done;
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

bool FileStream::flushBuffer() {
  if (bufferEnd_ == 0) return !failed_;
  if (!failed_ && !writeOut(buffer_.get(), bufferEnd_)) failed_ = true;
  bufferEnd_ = 0;
  return !failed_;
}

bool FileStream::write(const void* data, uint32_t count) {
  if (failed_ || fd_ < 0) {
    failed_ = true;
    return false;
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (count > BUFFER_SIZE - bufferEnd_) {
    if (!flushBuffer()) return false;
    if (count >= BUFFER_SIZE) {
      if (!writeOut(in, count)) failed_ = true;
      position_ += count;
      return !failed_;
    }
  }
  std::memcpy(buffer_.get() + bufferEnd_, in, count);
  bufferEnd_ += count;
  position_ += count;
  return true;
}

void FileStream::skip(uint32_t count) {
  uint32_t buffered = bufferEnd_ - bufferStart_;
  position_ += count;
  if (count <= buffered) {
    bufferStart_ += count;
    return;
  }
  uint64_t beyond = count - buffered;
  bufferStart_ = bufferEnd_ = 0;
  if (::lseek(fd_, static_cast<off_t>(beyond), SEEK_CUR) >= 0) return;
  // Not seekable (a pipe): read and drop.
  while (beyond > 0) {
    size_t got =
        readSome(buffer_.get(), static_cast<size_t>(std::min<uint64_t>(beyond, BUFFER_SIZE)));
    if (got == 0) break;
    beyond -= got;
  }
}

uint32_t FileStream::readAt(uint64_t offset, void* data, uint32_t count) const {
  // pread leaves the descriptor's own offset alone, so threads reading at once do not disturb each
  // other or the buffered reads.
  uint8_t* out = static_cast<uint8_t*>(data);
  uint32_t done = 0;
  while (done < count) {
    ssize_t got =
        ::pread(fd_, out + done, count - done, static_cast<off_t>(position_ + offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

uint64_t FileStream::remaining() const {
  if (size_ == UNKNOWN_SIZE) return UNKNOWN_SIZE;
  return position_ < size_ ? size_ - position_ : 0;
}

namespace {

// What fsync answers for a file that has no disk to be forced to: a pipe, a terminal or a device
// (Linux says EINVAL, macOS ENOTSUP), or a read-only file system. The data went where it goes.
bool cannotSync(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

bool FileStream::finish() {
  if (fd_ < 0) return false;
  bool ok = flushBuffer();
  if (ok && syncOnFinish_ && ::fsync(fd_) != 0 && !cannotSync(errno)) ok = false;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (!ok) failed_ = true;
  return ok;
}

void FileStream::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  bufferEnd_ = 0;
  failed_ = true;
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
