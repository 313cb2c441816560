// What the test helpers that start a program as a child process share: the child's environment and
// argument vectors, made before the fork, and the steps between fork and exec (only
// async-signal-safe calls there).
#ifndef LOOPMIX_TESTS_SUPPORT_CHILD_START_POSIX_H_
#define LOOPMIX_TESTS_SUPPORT_CHILD_START_POSIX_H_

#include <string>
#include <vector>

#include "support/program_run.h"

namespace test_support {

// The test's own environment with the changes that run asks for.
std::vector<std::string> childEnvironment(const ProgramRun& run);

// run.program followed by run.arguments.
std::vector<std::string> childArguments(const ProgramRun& run);

// The texts as the null-terminated array that exec takes; they must outlive it.
std::vector<char*> pointers(std::vector<std::string>& texts);

// In the child: default dispositions for every signal and an empty signal mask.
void resetSignals();

// In the child, after resetSignals: the limits that run asks for (with SIGXFSZ ignored under a
// file size limit). False when a limit cannot be set.
bool applyLimits(const ProgramRun& run);

// In the child: reports errno through report (a close-on-exec pipe, so that a successful exec
// reports nothing) and ends with status 127.
[[noreturn]] void failInChild(int report);

// In the parent, right after the fork of child (-1: the fork failed): waits until the child runs
// run.program, which closes the read end report, and returns child. When the fork failed or the
// child could not get to the program, adds a test failure, reaps the child and returns -1. Closes
// report.
int awaitProgram(int child, int report, const ProgramRun& run);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_CHILD_START_POSIX_H_
