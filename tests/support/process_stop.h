// Holding a running program still where it is: a test stops it once its output, its input or its
// files show that it has reached a point, checks where it stands, and only then sends it a signal,
// which it takes before it does anything else. So a test of "a signal while it writes" rests on
// what it saw, not on timing.
#ifndef LOOPMIX_TESTS_SUPPORT_PROCESS_STOP_H_
#define LOOPMIX_TESTS_SUPPORT_PROCESS_STOP_H_

namespace test_support {

// Stops the child pid (SIGSTOP) and waits until it has stopped. False when it ended first, or did
// not stop within kPatienceMs. The child stays for its runner to reap.
bool stopChild(int pid);

// Sends signal to the stopped child pid, then lets it go on (SIGCONT).
void signalStopped(int pid, int signal);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_PROCESS_STOP_H_
