#include <stdlib.h>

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

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = ::getenv(name_.c_str())) previous_ = old;
  setVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { setVariable(name_, previous_); }

}  // namespace test_support
