#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "support/other_user.h"
#include "support/program_run.h"

namespace test_support {

bool reachableByOthers(const std::string& path) {
  std::string directory = path;
  while (true) {
    size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos) return true;
    directory.resize(slash == 0 ? 1 : slash);
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (directory == "/") return true;
  }
}

std::optional<std::string> programForOthers(const TemporaryDirectory& home) {
  std::ifstream in(programUnderTest(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || !home.writeFile("loopmix", bytes)) return std::nullopt;
  std::string path = home.pathOf("loopmix");
  if (::chmod(home.path().c_str(), 0755) != 0 || ::chmod(path.c_str(), 0755) != 0) {
    return std::nullopt;
  }
  return path;
}

}  // namespace test_support
