// Runs as another user, for the tests that need permissions to count while the tests run as root
// (who may do anything): the unprivileged user 65534 (nobody), and a copy of the program that
// such a user can reach.
#ifndef LOOPMIX_TESTS_SUPPORT_OTHER_USER_H_
#define LOOPMIX_TESTS_SUPPORT_OTHER_USER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "support/scratch_space.h"

namespace test_support {

inline constexpr uint32_t NOBODY = 65534;

// Whether every directory above path lets anyone pass (search permission for others), so that
// another user can reach what lies in it.
bool reachableByOthers(const std::string& path);

// The program under test as another user can run it: the build may live where only its owner can
// enter (root's home folder, a clone in a 0700 folder), so it is copied into home, which everyone
// may then enter. The copy needs nothing of the build tree: only the C library beside it. Nothing
// when it cannot be copied.
std::optional<std::string> programForOthers(const TemporaryDirectory& home);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_OTHER_USER_H_
