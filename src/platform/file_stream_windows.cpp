#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_stream_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

FileStream::FileStream(UniqueHandle file, bool forWriting, bool syncOnFinish)
    : file_(std::move(file)),
      forWriting_(forWriting),
      syncOnFinish_(syncOnFinish),
      onDisk_(GetFileType(file_.get()) == FILE_TYPE_DISK),
      size_(UNKNOWN_SIZE),
      buffer_(new uint8_t[BUFFER_SIZE]) {
  LARGE_INTEGER size;
  if (!forWriting && onDisk_ && GetFileSizeEx(file_.get(), &size) && size.QuadPart >= 0) {
    size_ = static_cast<uint64_t>(size.QuadPart);
  }
}

FileStream::~FileStream() {
  if (file_.valid() && forWriting_) flushBuffer();
}

// A pipe whose writer has gone ends with ERROR_BROKEN_PIPE; that is its end, as any failed read.
size_t FileStream::readSome(uint8_t* data, size_t count) {
  size_t got = 0;
  while (got < count) {
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(file_.get(), data + got, wanted, &n, nullptr) || n == 0) break;
    got += n;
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
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    DWORD n = 0;
    // A full disk, a quota, a device error.
    if (!WriteFile(file_.get(), data, chunk, &n, nullptr) || n == 0) return false;
    data += n;
    count -= n;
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
  if (failed_ || !file_.valid()) {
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
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(beyond);
  // The system's file pointer means nothing on a pipe or a device, so only a file seeks.
  if (onDisk_ && SetFilePointerEx(file_.get(), distance, nullptr, FILE_CURRENT)) return;
  while (beyond > 0) {
    size_t got =
        readSome(buffer_.get(), static_cast<size_t>(std::min<uint64_t>(beyond, BUFFER_SIZE)));
    if (got == 0) break;
    beyond -= got;
  }
}

uint64_t FileStream::remaining() const {
  if (size_ == UNKNOWN_SIZE) return UNKNOWN_SIZE;
  return position_ < size_ ? size_ - position_ : 0;
}

// A pipe, a console or a device has no disk to be forced to: the data went where it goes.
bool FileStream::finish() {
  if (!file_.valid()) return false;
  bool ok = flushBuffer();
  if (ok && syncOnFinish_ && onDisk_ && !FlushFileBuffers(file_.get())) ok = false;
  if (!file_.reset()) ok = false;
  if (!ok) failed_ = true;
  return ok;
}

void FileStream::discard() {
  if (!file_.valid()) return;
  file_.reset();
  bufferEnd_ = 0;
  failed_ = true;
}

// Names are found by the file system, which ignores case itself. A directory does not open as a
// file without FILE_FLAG_BACKUP_SEMANTICS; one that does anyway is refused as on POSIX. Others
// may read, write or delete the file meanwhile, as they may on POSIX.
std::unique_ptr<Stream> openForReading(std::string_view path) {
  UniqueHandle file(CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return nullptr;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file.get(), &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  return std::make_unique<FileStream>(std::move(file), false);
}

bool removeFile(std::string_view path) { return DeleteFileW(widePath(path).c_str()) != 0; }

}  // namespace platform
