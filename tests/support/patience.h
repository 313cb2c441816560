// How long a test waits for another process at most: generous, so that it never decides a result,
// only turns a fault that would hang into a failure.
#ifndef LOOPMIX_TESTS_SUPPORT_PATIENCE_H_
#define LOOPMIX_TESTS_SUPPORT_PATIENCE_H_

namespace test_support {

// In milliseconds.
inline constexpr int PATIENCE_MS = 30000;

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_PATIENCE_H_
