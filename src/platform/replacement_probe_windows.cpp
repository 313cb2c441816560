#include <windows.h>

#include <string>

#include "platform/replacement_file.h"
#include "platform/replacement_probe.h"
#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {
namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A name in the system's device namespace (\\.\pipe\..., \\.\COM1) is written in place. A pipe's
// server takes an open as its client's arrival, so nothing is opened to ask.
bool deviceName(const std::wstring& path) {
  return startsWith(path, L"\\\\.\\") || startsWith(path, L"//./");
}

// Whether the system takes path as the name of a new file: it is created and deleted again as its
// handle closes, also when the program is ended before that. A name that has meanwhile been taken
// is a name the system takes.
bool nameTaken(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.valid() || GetLastError() == ERROR_FILE_EXISTS;
}

}  // namespace

bool replacementPossible(std::string_view path) {
  std::wstring wide = widePath(path);
  if (deviceName(wide)) return true;
  if (createReplacement(path) == nullptr) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  DWORD error = GetLastError();
  bool nothingThere = attributes == INVALID_FILE_ATTRIBUTES &&
                      (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE);
  return !nothingThere || nameTaken(wide);
}

}  // namespace platform
