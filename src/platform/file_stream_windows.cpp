#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_stream_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// A file of a file system, not a pipe or a device: it seeks and syncs.
bool onDisk(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

// The size of a disk file open for reading; UNKNOWN_SIZE for a pipe, a device or one being written.
uint64_t sizeOf(HANDLE file, bool forWriting) {
  LARGE_INTEGER size;
  if (forWriting || !onDisk(file) || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    return Stream::UNKNOWN_SIZE;
  }
  return static_cast<uint64_t>(size.QuadPart);
}

}  // namespace

FileStream::FileStream(UniqueHandle file, bool forWriting, bool syncOnFinish)
    : BufferedFile(forWriting, sizeOf(file.get(), forWriting)),
      file_(std::move(file)),
      syncOnFinish_(syncOnFinish),
      onDisk_(onDisk(file_.get())) {}

FileStream::~FileStream() {
  if (file_.valid() && forWriting()) flushBuffer();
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

// The system's file pointer means nothing on a pipe or a device, so only a file seeks.
bool FileStream::seekForward(uint64_t count) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(count);
  return onDisk_ && SetFilePointerEx(file_.get(), distance, nullptr, FILE_CURRENT);
}

// A pipe, a console or a device has no disk to be forced to: the data went where it goes.
bool FileStream::finish() {
  if (!file_.valid()) return false;
  bool ok = flushBuffer();
  if (ok && syncOnFinish_ && onDisk_ && !FlushFileBuffers(file_.get())) ok = false;
  if (!file_.reset()) ok = false;
  if (!ok) markFailed();
  return ok;
}

void FileStream::discard() {
  if (!file_.valid()) return;
  file_.reset();
  dropBuffer();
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
