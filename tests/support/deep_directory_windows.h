// A directory under a test's scratch directory whose full path is longer than the classic limit of
// the file calls (MAX_PATH), with the few helpers a test of long paths needs: all through the
// system's wide calls in their long form, since the C++ library's own file functions keep to
// that limit on Windows (and what a test sees must not depend on them).
//
//   TemporaryDirectory dir;
//   DeepDirectory deep(dir);
//   ASSERT_TRUE(deep.writeFile("IN.WAV", bytes));
//   openForReading(deep.pathOf("IN.WAV"));
#ifndef LOOPMIX_TESTS_SUPPORT_DEEP_DIRECTORY_WINDOWS_H_
#define LOOPMIX_TESTS_SUPPORT_DEEP_DIRECTORY_WINDOWS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_space.h"

namespace test_support {

class DeepDirectory {
 public:
  // Makes the chain of directories under the scratch directory; a test failure when it cannot.
  explicit DeepDirectory(const TemporaryDirectory& under);
  // Removes what is in it and the chain.
  ~DeepDirectory();
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  // Its path, as TemporaryDirectory's: UTF-8, "/" after the scratch directory's own part.
  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  bool writeFile(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> readFile(std::string_view name) const;
  // The names in it, sorted by bytes.
  std::vector<std::string> entries() const;

 private:
  std::vector<std::string> chain_;  // each directory of the chain, the deepest last
  std::string path_;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_DEEP_DIRECTORY_WINDOWS_H_
