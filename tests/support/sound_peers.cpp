#include "support/sound_peers.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace test_support {

Bytes readFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

bool soxAvailable() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

bool runSox(const std::string& arguments) {
  return std::system(("sox " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool runSoxIntoPipe(const std::string& arguments, const std::string& path) {
  return std::system(("sox " + arguments + " 2>/dev/null | cat > '" + path + "'").c_str()) == 0;
}

}  // namespace test_support
