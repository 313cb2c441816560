#include <windows.h>

#include <string>

#include "platform/file_stream_windows.h"
#include "platform/own_entry_windows.h"
#include "platform/plain_file.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"
#include "platform/wide_text_windows.h"

namespace platform {
namespace {

// Written by the run, deleted through (DELETE) when it has other names; shared with readers and
// with the console's handler, which deletes it while it is open.
constexpr DWORD ACCESS = GENERIC_WRITE | DELETE;
constexpr DWORD SHARING = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr DWORD FLAGS = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// name open for writing and empty, a plain file of that one name on a file system; none when that
// cannot be had. FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or a junction of that name as
// itself, and it is refused; a host's symbolic link, which wine opens as what it leads to, shows
// by the name of what was opened, and is refused too. Nothing of that name is created anew only
// where nothing is there: wine's open of a host's link that leads nowhere fails as if there were
// nothing, and the new file fails where the link is. A file with other names is deleted (only
// this name of it) and made anew, once.
UniqueHandle openOwnFile(const std::wstring& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueHandle file(
        CreateFileW(name.c_str(), ACCESS, SHARING, nullptr, OPEN_EXISTING, FLAGS, nullptr));
    if (!file.valid()) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return UniqueHandle();
      return UniqueHandle(
          CreateFileW(name.c_str(), ACCESS, SHARING, nullptr, CREATE_NEW, FLAGS, nullptr));
    }
    BY_HANDLE_FILE_INFORMATION information;
    constexpr DWORD NOT_PLAIN = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & NOT_PLAIN) != 0 ||
        entryReached(file.get(), name) != EntryReached::ITSELF) {
      return UniqueHandle();
    }
    if (information.nNumberOfLinks > 1) {
      if (!deleteThrough(file.get())) return UniqueHandle();
      continue;
    }
    if (!SetEndOfFile(file.get())) return UniqueHandle();
    return file;
  }
  return UniqueHandle();
}

}  // namespace

std::unique_ptr<OutputFile> createPlainFile(std::string_view path) {
  installTerminationHandlers();
  std::wstring name = widePath(path);
  // The file and the note that the console's events remove it come and go together.
  TerminationDeferred deferred;
  UniqueHandle file = openOwnFile(name);
  if (!file.valid()) return nullptr;
  plainFileNote().note(std::move(name), EarlyEnd::SIGNAL);
  // The intermediate file lives for one run only: a crash loses the run with it, so it is not
  // forced to disk. Its writes and its close are still checked.
  return std::make_unique<FileStream>(std::move(file), true, false);
}

}  // namespace platform
