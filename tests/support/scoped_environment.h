// Sets (or removes) one environment variable of the test process for a scope, then puts back what
// was there. For code under test that reads the environment in process, such as the clock;
// a program run as a process gets its environment through ProgramRun instead.
//
//   ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1234");
//   ScopedEnvironment none("SOURCE_DATE_EPOCH", std::nullopt);  // unset
#ifndef LOOPMIX_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_
#define LOOPMIX_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_

#include <optional>
#include <string>

namespace test_support {

class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_
