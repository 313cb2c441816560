#include "support/sound_peers.h"

#include <cstdlib>

namespace test_support {

bool soxAvailable() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

bool runSox(const std::string& arguments) {
  return std::system(("sox " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool runSoxIntoPipe(const std::string& arguments, const std::string& path) {
  return std::system(("sox " + arguments + " 2>/dev/null | cat > '" + path + "'").c_str()) == 0;
}

}  // namespace test_support
