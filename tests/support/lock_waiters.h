// Whether a process waits for a lock on a file: what a test of runs that take turns needs to know
// before it lets the first one go.
#ifndef LOOPMIX_TESTS_SUPPORT_LOCK_WAITERS_H_
#define LOOPMIX_TESTS_SUPPORT_LOCK_WAITERS_H_

#include <string>

namespace test_support {

// Whether the system lists its locks and their waiters (/proc/locks, on Linux).
bool lockWaitersListed();

// Waits, at most kPatienceMs, until some process is queued for a lock on the file or directory at
// path, as /proc/locks lists it ("->" before a waiter). False when none came, or where the locks
// are not listed.
bool awaitLockWaiter(const std::string& path);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_LOCK_WAITERS_H_
