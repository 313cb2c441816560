// The temporary files that replacing a destination leaves while it writes: "." + the name + "."
// and a suffix, beside the destination. After any run there must be none.
#ifndef LOOPMIX_TESTS_SUPPORT_REPLACEMENT_FILES_H_
#define LOOPMIX_TESTS_SUPPORT_REPLACEMENT_FILES_H_

#include <string>
#include <vector>

namespace test_support {

// Those of entries (the names in a directory) that a replacement of name would use.
std::vector<std::string> replacementFiles(const std::vector<std::string>& entries,
                                          const std::string& name);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_REPLACEMENT_FILES_H_
