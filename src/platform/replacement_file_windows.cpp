#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/file_stream_windows.h"
#include "platform/own_entry_windows.h"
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

// A temporary file of a replacement that its run left (ended from outside, a power cut) is removed
// by a later run that writes a destination in its directory. A run holds its own open from its
// creation to its move or removal, and lets no other program open it for reading or writing
// meanwhile; a later run removes, of the entries that temporaryName() makes, each plain file of
// one name that it can open alone, without sharing it, which no running program holds, and
// nothing else.
void removeAbandoned(const std::wstring& directory) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + L".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  constexpr DWORD NOT_PLAIN = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  do {
    if ((found.dwFileAttributes & NOT_PLAIN) != 0 || !isTemporaryName(found.cFileName)) continue;
    const std::wstring path = directory + found.cFileName;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (file.valid() && GetFileType(file.get()) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(file.get(), &information) &&
        (information.dwFileAttributes & NOT_PLAIN) == 0 && information.nNumberOfLinks == 1 &&
        entryReached(file.get(), path) != EntryReached::ELSEWHERE) {
      deleteThrough(file.get());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The temporary file beside the destination, moved over it by finish() and removed otherwise.
// Held open as well by a handle that asks only to delete it, and shares everything, so that no
// later run's removeAbandoned() opens it from its creation to its move, also after the file
// itself has been closed: the move, which shares everything too, and the removal still can.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(UniqueHandle file, UniqueHandle hold, std::wstring destination)
      : file_(std::move(file), true),
        hold_(std::move(hold)),
        destination_(std::move(destination)) {}
  ~ReplacementFile() override {
    if (!finished_) {
      file_.discard();
      pending_.remove();
    }
    hold_.reset();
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
    if (!kept) pending_.remove();
    hold_.reset();
    return kept;
  }

  PendingFile& pending() { return pending_; }

 private:
  FileStream file_;
  UniqueHandle hold_;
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
  removeAbandoned(directory);
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    std::wstring temporary = temporaryName(directory, name);
    TerminationDeferred deferred;
    UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    UniqueHandle hold(CreateFileW(temporary.c_str(), DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    auto replacement =
        std::make_unique<ReplacementFile>(std::move(file), std::move(hold), destination);
    replacement->pending().note(std::move(temporary));
    return replacement;
  }
  return nullptr;
}

}  // namespace platform
