#include "platform/own_entry_windows.h"

#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {
namespace {

bool sameWithoutCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring finalPath(HANDLE handle) {
  DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return std::wstring();
  std::wstring path(needed, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), needed, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= needed) return std::wstring();
  path.resize(length);
  return path;
}

// The directory is opened for its name only; a file of path's name that a link leads elsewhere
// has that elsewhere as its name, another directory or another last part.
EntryReached entryReached(HANDLE file, const std::wstring& path) {
  std::wstring full = fullPath(path);
  size_t separator = full.find_last_of(L"\\/");
  if (separator == std::wstring::npos || separator + 1 == full.size()) return EntryReached::UNKNOWN;
  std::wstring directoryName = full.substr(0, separator + 1);  // a root keeps its "\"
  std::wstring name = full.substr(separator + 1);
  UniqueHandle directory(CreateFileW(directoryName.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!directory.valid()) return EntryReached::UNKNOWN;
  std::wstring expected = finalPath(directory.get());
  std::wstring reached = finalPath(file);
  if (expected.empty() || reached.empty()) return EntryReached::UNKNOWN;
  if (expected.back() != L'\\') expected.push_back(L'\\');
  return sameWithoutCase(reached, expected + name) ? EntryReached::ITSELF : EntryReached::ELSEWHERE;
}

namespace {

// Windows 10's way to take a name away at once, as unlink does; the headers keep it to builds for
// Windows 10 only, so its values are written out here. Older systems, and wine, refuse it.
constexpr auto DISPOSITION_EX =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);  // FileDispositionInfoEx
constexpr DWORD DELETE_NOW = 0x1 | 0x2;          // FILE_DISPOSITION_FLAG_DELETE | _POSIX_SEMANTICS
struct DispositionEx {
  DWORD flags;
};

}  // namespace

bool deleteThrough(HANDLE file) {
  DispositionEx now = {DELETE_NOW};
  if (SetFileInformationByHandle(file, DISPOSITION_EX, &now, sizeof(now))) return true;
  FILE_DISPOSITION_INFO atClose = {TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &atClose, sizeof(atClose)) != 0;
}

}  // namespace platform
