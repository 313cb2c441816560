// A fresh directory for one test, removed with all it holds when the test ends, and small helpers
// to plant and inspect the files in it.
#ifndef LOOPMIX_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define LOOPMIX_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <string>
#include <string_view>
#include <vector>

namespace loopmix_test_support {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  // path() + "/" + name.
  std::string file(std::string_view name) const;

  // The names in the directory, or in its subdirectory, sorted, without "." and "..".
  std::vector<std::string> entries(std::string_view subdirectory = "") const;

 private:
  std::string path_;
};

// Creates or replaces path with content and the permission bits mode (exactly, whatever the
// umask). False on failure.
bool writeWholeFile(const std::string& path, std::string_view content, unsigned mode = 0644);

// The content of path; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// The permission bits of path (following links), or -1.
int permissionBits(const std::string& path);

}  // namespace loopmix_test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
