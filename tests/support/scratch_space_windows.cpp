#include <stdlib.h>

#include <utility>

#include "support/scratch_space.h"

namespace test_support {
namespace {

// The C library's own environment, which getenv reads; it passes each change on to the system's.
// An empty value cannot be set there: it takes the variable out.
void setVariable(const std::string& name, const std::optional<std::string>& value) {
  _putenv_s(name.c_str(), value.has_value() ? value->c_str() : "");
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = ::getenv(name_.c_str())) previous_ = old;
  setVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { setVariable(name_, previous_); }

}  // namespace test_support
