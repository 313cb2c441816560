#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/file_stream_windows.h"
#include "platform/replacement_file.h"
#include "platform/temporary_name.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"
#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {
namespace {

// "a\b\c" gives "a\b\", "c" gives "": after the last separator (the system takes both).
std::wstring directoryOf(const std::wstring& path) {
  size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) {
    // "C:NAME": the drive's current directory.
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  }
  return path.substr(0, separator + 1);
}

// The full name of the file that an open handle reaches, symbolic links and junctions on the way
// followed ("\\?\C:\..."); empty when the system cannot tell.
std::wstring finalPath(HANDLE file) {
  DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return std::wstring();
  std::wstring path(needed, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, path.data(), needed, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= needed) return std::wstring();
  path.resize(length);
  return path;
}

bool isReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// An existing file's name in the case it has on disk, in its directory as written: the name that
// the move keeps, as the POSIX side keeps the entry that it found.
std::wstring asOnDisk(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  return directoryOf(path) + found.cFileName;
}

// What a destination name leads to.
enum class Existing { NONE, FILE, IN_PLACE, REFUSED };

// A device or a pipe (NUL, COM1, \\.\pipe\...) cannot be replaced: it is written in place, as it
// would be without the replacement. A file is looked at through a handle that follows the links
// on the way. When the name itself is a symbolic link, the file it leads to is the one replaced,
// in its own directory, and the link stays; links and junctions among the directories on the way
// are followed by the move itself. A read-only file, or one that the user may not write, is not
// replaced either, though the directory would allow the move. A link that leads nowhere, a
// directory and a name the system refuses are refused.
Existing examine(std::wstring* destination) {
  UniqueHandle found(CreateFileW(destination->c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!found.valid()) {
    DWORD error = GetLastError();
    bool nothing = error == ERROR_FILE_NOT_FOUND &&
                   GetFileAttributesW(destination->c_str()) == INVALID_FILE_ATTRIBUTES;
    return nothing ? Existing::NONE : Existing::REFUSED;
  }
  if (GetFileType(found.get()) != FILE_TYPE_DISK) return Existing::IN_PLACE;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(found.get(), &information)) return Existing::REFUSED;
  constexpr DWORD NOT_WRITABLE = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  if ((information.dwFileAttributes & NOT_WRITABLE) != 0) return Existing::REFUSED;
  std::wstring path =
      isReparsePoint(*destination) ? finalPath(found.get()) : asOnDisk(*destination);
  if (path.empty()) return Existing::REFUSED;
  UniqueHandle writable(CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  if (!writable.valid()) return Existing::REFUSED;
  *destination = path;
  return Existing::FILE;
}

std::unique_ptr<OutputFile> openInPlace(const std::wstring& path) {
  UniqueHandle device(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device.valid() || GetFileType(device.get()) == FILE_TYPE_DISK) return nullptr;
  return std::make_unique<FileStream>(std::move(device), true);
}

// The temporary file beside the destination, moved over it by finish() and removed otherwise.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(UniqueHandle file, std::wstring destination)
      : file_(std::move(file), true), destination_(std::move(destination)) {}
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

  // The move replaces the earlier file in one step, and returns only once it is on the disk. It
  // fails, and the temporary file is removed, when the destination has become a directory or
  // read-only meanwhile, or another program holds it open without letting it be deleted. The
  // system's move refuses a read-only destination itself; asked first, it is refused also where
  // the move would not (wine's does not).
  bool finish() override {
    if (finished_) return false;
    finished_ = true;
    bool kept = file_.finish();
    if (kept) {
      TerminationDeferred deferred;
      DWORD attributes = GetFileAttributesW(destination_.c_str());
      bool readOnly =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
      kept = pending_.noted() && !readOnly &&
             MoveFileExW(pending_.path().c_str(), destination_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (kept) pending_.forget();
    }
    if (!kept) {
      pending_.remove();
      return false;
    }
    return true;
  }

  PendingFile& pending() { return pending_; }

 private:
  FileStream file_;
  std::wstring destination_;
  PendingFile pending_;
  bool finished_ = false;
};

}  // namespace

uint64_t temporaryNameEntropy() {
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart) ^ (GetTickCount64() << 30) ^
         (static_cast<uint64_t>(GetCurrentProcessId()) << 16);
}

std::unique_ptr<OutputFile> createReplacement(std::string_view path) {
  installTerminationHandlers();
  std::wstring destination = widePath(path);
  switch (examine(&destination)) {
    case Existing::REFUSED:
      return nullptr;
    case Existing::IN_PLACE:
      return openInPlace(destination);
    case Existing::NONE:
    case Existing::FILE:
      break;
  }
  std::wstring directory = directoryOf(destination);
  std::wstring name = destination.substr(directory.size());
  if (name.empty()) return nullptr;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    std::wstring temporary = temporaryName(directory, name);
    TerminationDeferred deferred;
    UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    auto replacement = std::make_unique<ReplacementFile>(std::move(file), destination);
    replacement->pending().note(std::move(temporary));
    return replacement;
  }
  return nullptr;
}

}  // namespace platform
