#include <windows.h>

#include <string>

#include "platform/file_stream_windows.h"
#include "platform/plain_file.h"
#include "platform/wide_text_windows.h"

namespace platform {

// FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or a junction of that name as itself instead
// of what it leads to, and it is then refused: nothing is written through it. The file is emptied
// only once it is known to be a plain file of its own name on a file system, not a directory or
// a device.
std::unique_ptr<OutputFile> createPlainFile(std::string_view path) {
  UniqueHandle file(CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  if (!file.valid()) return nullptr;
  BY_HANDLE_FILE_INFORMATION information;
  constexpr DWORD NOT_PLAIN = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & NOT_PLAIN) != 0 || !SetEndOfFile(file.get())) {
    return nullptr;
  }
  // The intermediate file lives for one run only: a crash loses the run with it, so it is not
  // forced to disk. Its writes and its close are still checked.
  return std::make_unique<FileStream>(std::move(file), true, false);
}

}  // namespace platform
