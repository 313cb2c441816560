// The terminal on standard input, put into key mode for the run: no line editing and no echo, so
// that a single key press can be polled for. The keyboard enters it, and the termination handlers
// put the terminal back; nothing outside the platform uses it.
#ifndef LOOPMIX_PLATFORM_TERMINAL_MODE_H_
#define LOOPMIX_PLATFORM_TERMINAL_MODE_H_

namespace platform {

// Saves the terminal's mode and puts it into key mode until restoreTerminal(). Around a stop
// (SIGTSTP) the saved mode is put back and key mode is applied again on continuing; a run in the
// background leaves the terminal alone until it comes to the foreground. False when standard
// input is not a terminal. Calls after the first return the first's answer.
bool enterKeyMode();

// True while key mode is in force: the terminal is ours and we are in its foreground.
bool keyModeInForce();

// Puts back the mode saved by enterKeyMode(), for good. Async-signal-safe; does nothing when the
// terminal was never changed or has been restored already.
void restoreTerminal();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TERMINAL_MODE_H_
