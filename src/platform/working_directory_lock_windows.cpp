#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/own_entry_windows.h"
#include "platform/unique_handle_windows.h"
#include "platform/working_directory_lock.h"
#include "platform/working_directory_lock_windows.h"

namespace platform {
namespace {

// The mutex of the current directory while it is held. The system releases it when the process
// ends, however it ends (the next run's wait then says it was abandoned, and it is its own).
UniqueHandle heldMutex;

// text in capitals, as the file systems compare names.
std::wstring inCapitals(const std::wstring& text) {
  std::wstring capitals(text.size(), L'\0');
  int mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(),
                             static_cast<int>(text.size()), capitals.data(),
                             static_cast<int>(capitals.size()), nullptr, nullptr, 0);
  return mapped == static_cast<int>(text.size()) ? capitals : text;
}

std::wstring currentDirectory() {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring path(needed, L'\0');
  DWORD length = GetCurrentDirectoryW(needed, path.data());
  if (length == 0 || length >= needed) return std::wstring();
  path.resize(length);
  return path;
}

// The directory as the key of its mutex, in capitals: its full name as the file system keeps it
// (links, junctions and short names on the way resolved) without the "\\?\" of that form; where
// the directory cannot be opened (one that may only be added to, as wine finds a folder of mode
// 0333) or the system cannot tell that name (wine cannot for a long one), the current directory's
// full path, which is the same name for a directory reached by plain names. A directory that one
// run can open and another cannot is so the same key for both.
std::wstring directoryKey() {
  UniqueHandle directory(CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::wstring path = directory.valid() ? finalPath(directory.get()) : std::wstring();
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    path = L"\\\\" + path.substr(8);
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  if (path.empty()) path = currentDirectory();
  return inCapitals(path);
}

// FNV-1a over the UTF-16 units, 64 bits of it from each of two starting points.
uint64_t hashOf(const std::wstring& text, uint64_t start) {
  uint64_t hash = start;
  for (wchar_t unit : text) {
    hash ^= static_cast<uint16_t>(unit);
    hash *= 0x100000001B3u;
  }
  return hash;
}

void appendHex(std::wstring* text, uint64_t value) {
  for (int shift = 60; shift >= 0; shift -= 4) {
    text->push_back(L"0123456789ABCDEF"[(value >> shift) & 0xF]);
  }
}

}  // namespace

// A mutex's name may not hold a "\" and is limited to MAX_PATH characters, while a directory's
// name may hold anything up to 32767; so the name is a hash of it, 128 bits wide. Two directories
// that met in one would only take turns. It is in the global namespace, so that runs in other
// sessions (a remote desktop, a service) find it too.
std::wstring workingDirectoryMutexName() {
  std::wstring path = directoryKey();
  if (path.empty()) return path;
  std::wstring name = L"Global\\LOOPMIX-";
  appendHex(&name, hashOf(path, 0xCBF29CE484222325u));
  appendHex(&name, hashOf(path, 0x84222325CBF29CE4u));
  return name;
}

// Runs of other users in the same directory take turns too: the mutex has no access list (a null
// one), so that whoever comes first does not lock out the others.
bool holdWorkingDirectory() {
  if (heldMutex.valid()) return true;
  std::wstring name = workingDirectoryMutexName();
  if (name.empty()) return false;
  SECURITY_DESCRIPTOR everyone;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &everyone, FALSE};
  bool open = InitializeSecurityDescriptor(&everyone, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&everyone, TRUE, nullptr, FALSE);
  UniqueHandle mutex(CreateMutexW(open ? &attributes : nullptr, FALSE, name.c_str()));
  if (!mutex.valid()) return false;
  DWORD waited = WaitForSingleObject(mutex.get(), INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
  heldMutex = std::move(mutex);
  return true;
}

void releaseWorkingDirectory() {
  if (!heldMutex.valid()) return;
  ReleaseMutex(heldMutex.get());
  heldMutex.reset();
}

}  // namespace platform
