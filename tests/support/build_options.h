// How the program and the tests were built, as far as a test must know it.
#ifndef LOOPMIX_TESTS_SUPPORT_BUILD_OPTIONS_H_
#define LOOPMIX_TESTS_SUPPORT_BUILD_OPTIONS_H_

namespace test_support {

// Built with the address sanitizer, whose shadow memory takes terabytes of address space: a limit
// on the address space (ProgramRun::addressSpaceLimit) leaves the program no room to start.
inline constexpr bool kLoopmixSanitized = LOOPMIX_SANITIZED;

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_BUILD_OPTIONS_H_
