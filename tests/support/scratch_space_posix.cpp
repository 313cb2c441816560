#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "support/scratch_space.h"

namespace test_support {
namespace {

void setVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value.has_value()) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

std::string turnKeyOf(const std::string& directory) {
  struct stat info;
  if (::stat(directory.c_str(), &info) != 0) return std::string();
  char key[96];
  std::snprintf(key, sizeof(key), "/tmp/loopmix-%llx-%llx.lock",
                static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return key;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = ::getenv(name_.c_str())) previous_ = old;
  setVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { setVariable(name_, previous_); }

}  // namespace test_support
