#include "support/replacement_files.h"

namespace test_support {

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
