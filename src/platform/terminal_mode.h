// The terminal on standard input (on Windows the console), put into key mode for the run: no line
// editing and no echo, so that a single key press can be polled for. The keyboard enters it, and
// the termination handlers put the terminal back; nothing outside the platform uses it.
#ifndef LOOPMIX_PLATFORM_TERMINAL_MODE_H_
#define LOOPMIX_PLATFORM_TERMINAL_MODE_H_

namespace platform {

// Saves the terminal's mode and puts it into key mode until restoreTerminal(). On POSIX, around a
// stop (SIGTSTP) the saved mode is put back and key mode is applied again on continuing, and a run
// in the background leaves the terminal alone until it comes to the foreground. On Windows the
// console keeps its processed input, so that Ctrl-C and Ctrl-Break still reach the handler. False
// when standard input is not a terminal or console. Calls after the first return the first's
// answer.
bool enterKeyMode();

// True while key mode is in force: the terminal is ours (and, on POSIX, we are in its foreground).
bool keyModeInForce();

// Puts back the mode saved by enterKeyMode(), for good. Safe in the termination handlers (on POSIX
// async-signal-safe); does nothing when the terminal was never changed or has been restored
// already.
void restoreTerminal();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TERMINAL_MODE_H_
