#include "support/scratch_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "support/sound_bytes.h"

namespace fs = std::filesystem;

namespace test_support {

TemporaryDirectory::TemporaryDirectory() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  std::random_device device;
  std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
  // create_directory reports whether it made a new one, so two tests never share a directory.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("loopmix-test-" + std::to_string(random()));
    if (fs::create_directory(candidate, error)) {
      path_ = fs::absolute(candidate, error).string();
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary directory under " << base;
}

TemporaryDirectory::~TemporaryDirectory() {
  if (path_.empty()) return;
  std::error_code error;
  // A test may have taken the permissions away (a read-only directory); give them back first.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::string TemporaryDirectory::pathOf(std::string_view relative) const {
  if (relative.empty()) return path_;
  std::string result = path_;
  result += '/';
  result += relative;
  return result;
}

bool TemporaryDirectory::writeFile(std::string_view relative, std::string_view bytes) const {
  fs::path file = pathOf(relative);
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (!writeFileBytes(file.string(), bytesOf(bytes))) {
    ADD_FAILURE() << "cannot write " << file;
    return false;
  }
  return true;
}

bool TemporaryDirectory::makeDirectory(std::string_view relative) const {
  std::error_code error;
  fs::create_directories(pathOf(relative), error);
  if (error) {
    ADD_FAILURE() << "cannot create directory " << pathOf(relative) << ": " << error.message();
    return false;
  }
  return true;
}

std::optional<std::string> TemporaryDirectory::readFile(std::string_view relative) const {
  std::optional<Bytes> bytes = readFileBytes(pathOf(relative));
  if (!bytes.has_value()) return std::nullopt;
  return text(*bytes);
}

bool TemporaryDirectory::exists(std::string_view relative) const {
  std::error_code error;
  return fs::symlink_status(pathOf(relative), error).type() != fs::file_type::not_found && !error;
}

std::vector<std::string> TemporaryDirectory::entries(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::directory_iterator(pathOf(relative), error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& directory) {
  std::error_code error;
  previous_ = fs::current_path(error).string();
  fs::current_path(directory, error);
  if (error) ADD_FAILURE() << "cannot change to " << directory << ": " << error.message();
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code error;
  fs::current_path(previous_, error);
}

std::vector<std::string> replacementFiles(const std::vector<std::string>& entries,
                                          const std::string& name) {
  std::vector<std::string> found;
  const std::string prefix = "." + name + ".";
  for (const std::string& entry : entries) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

}  // namespace test_support
