#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/name_lookup.h"

namespace platform {
namespace {

// Marks an identity made from a name, which no device number of a host that numbers its files
// takes.
constexpr uint64_t BY_NAME = UINT64_MAX;

// name made absolute (from the working directory) and plain: no empty, "." or ".." steps.
std::string plainAbsoluteName(const std::string& name) {
  std::string whole = name;
  if (whole.empty() || whole[0] != '/') {
    char* directory = ::getcwd(nullptr, 0);
    whole = std::string(directory != nullptr ? directory : "/") + "/" + whole;
    std::free(directory);
  }
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t slash = whole.find('/', start);
    if (slash == std::string::npos) slash = whole.size();
    std::string step = whole.substr(start, slash - start);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = slash + 1;
  }
  std::string plain;
  for (const std::string& step : steps) plain += "/" + step;
  return plain.empty() ? "/" : plain;
}

// 64-bit FNV-1a of text from basis: two bases give the two halves of an identity.
uint64_t hashed(const std::string& text, uint64_t basis) {
  uint64_t hash = basis;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

// As on POSIX, the device and the inode, where the host numbers its files (node lends the real
// file system, and its numbers). A page's in-memory folder may number none (every file 0): there
// a file is the one its name leads to, made absolute and plain, since such a folder has no links,
// hard or symbolic; two names of different files meet by chance once in 2^128.
std::optional<FileIdentity> fileIdentity(std::string_view path) {
  std::string found = resolveCaseBlind(path);
  struct stat info;
  if (::stat(found.c_str(), &info) != 0) return std::nullopt;
  FileIdentity identity;
  if (info.st_ino != 0) {
    identity.volume = static_cast<uint64_t>(info.st_dev);
    identity.fileLow = static_cast<uint64_t>(info.st_ino);
    return identity;
  }
  const std::string name = plainAbsoluteName(found);
  identity.volume = BY_NAME;
  identity.fileHigh = hashed(name, 0xcbf29ce484222325ull);
  identity.fileLow = hashed(name, 0x84222325cbf29ce4ull);
  return identity;
}

}  // namespace platform
