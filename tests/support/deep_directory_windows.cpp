#include "support/deep_directory_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"

namespace test_support {
namespace {

using platform::UniqueHandle;
using platform::widePath;

// Six directories of 60 letters each: with the scratch directory's own path, past MAX_PATH.
constexpr int DEPTH = 6;
constexpr size_t NAME_LENGTH = 60;

}  // namespace

DeepDirectory::DeepDirectory(const TemporaryDirectory& under) : path_(under.path()) {
  for (int i = 0; i < DEPTH; ++i) {
    path_ += "/" + std::string(NAME_LENGTH, static_cast<char>('a' + i));
    if (!CreateDirectoryW(widePath(path_).c_str(), nullptr)) {
      ADD_FAILURE() << "cannot make " << path_ << ": error " << GetLastError();
      return;
    }
    chain_.push_back(path_);
  }
  if (path_.size() <= MAX_PATH) ADD_FAILURE() << "not deep enough: " << path_;
}

DeepDirectory::~DeepDirectory() {
  if (chain_.size() == DEPTH) {
    for (const std::string& name : entries()) DeleteFileW(widePath(pathOf(name)).c_str());
  }
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
    RemoveDirectoryW(widePath(*it).c_str());
  }
}

bool DeepDirectory::writeFile(std::string_view name, std::string_view bytes) const {
  UniqueHandle file(CreateFileW(widePath(pathOf(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.valid() &&
         WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

std::optional<std::string> DeepDirectory::readFile(std::string_view name) const {
  UniqueHandle file(CreateFileW(widePath(pathOf(name)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

std::vector<std::string> DeepDirectory::entries() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(widePath(path_ + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(platform::utf8FromWide(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
