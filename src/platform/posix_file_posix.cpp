#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix_file.h"

namespace platform {

PosixFile::PosixFile(int fd, bool forWriting, bool syncOnFinish)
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

PosixFile::~PosixFile() {
  if (fd_ >= 0) {
    if (forWriting_) flushBuffer();
    ::close(fd_);
  }
}

size_t PosixFile::readSome(uint8_t* data, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd_, data + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

uint32_t PosixFile::read(void* data, uint32_t count) {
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

bool PosixFile::writeOut(const uint8_t* data, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd_, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a full disk, a file size limit, a device error
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool PosixFile::flushBuffer() {
  if (bufferEnd_ == 0) return !failed_;
  if (!failed_ && !writeOut(buffer_.get(), bufferEnd_)) failed_ = true;
  bufferEnd_ = 0;
  return !failed_;
}

bool PosixFile::write(const void* data, uint32_t count) {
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

void PosixFile::skip(uint32_t count) {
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

uint64_t PosixFile::remaining() const {
  if (size_ == UNKNOWN_SIZE) return UNKNOWN_SIZE;
  return position_ < size_ ? size_ - position_ : 0;
}

bool PosixFile::finish() {
  if (fd_ < 0) return false;
  bool ok = flushBuffer();
  if (ok && syncOnFinish_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ok = false;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (!ok) failed_ = true;
  return ok;
}

void PosixFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  bufferEnd_ = 0;
  failed_ = true;
}

namespace {

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The entry of directory that equals component without regard to case, the first in byte order.
bool findIgnoringCase(const std::string& directory, std::string_view component,
                      std::string* found) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!equalIgnoringCase(name, component)) continue;
    if (!any || name < std::string_view(*found)) *found = std::string(name);
    any = true;
  }
  ::closedir(dir);
  return any;
}

std::string join(std::string_view base, std::string_view component) {
  std::string path;
  path.reserve(base.size() + component.size() + 1);
  path.append(base);
  if (!base.empty() && base.back() != '/') path.push_back('/');
  path.append(component);
  return path;
}

std::string resolve(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::string result;
  if (!normalized.empty() && normalized[0] == '/') result = "/";
  std::vector<std::string_view> components;
  std::string_view rest(normalized);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (!component.empty()) components.push_back(component);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  bool trailingSlash = normalized.size() > 1 && normalized.back() == '/';
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    std::string asWritten = join(result, component);
    std::string match;
    if (component == "." || component == ".." || exists(asWritten)) {
      result = asWritten;
    } else if (findIgnoringCase(result, component, &match)) {
      result = join(result, match);
    } else {
      // Nothing of that name: the rest stays as written. For a new file that is its name.
      for (; i < components.size(); ++i) result = join(result, components[i]);
      break;
    }
  }
  if (trailingSlash) result.push_back('/');
  return result;
}

}  // namespace

// A file to be created follows the same rule: an existing entry that matches is the one replaced,
// and a new one gets the name as written.
std::string resolveExisting(std::string_view path) { return resolve(path); }

std::string resolveForCreation(std::string_view path) { return resolve(path); }

}  // namespace platform
