// A console window of the program's own: the one the system opens for a console program started
// from Explorer (double-clicked, or a sound dropped onto it), which closes the moment the program
// ends. The run then takes a dropped sound for its command line and keeps the window open until a
// key is pressed, so that what it said can be read.
#ifndef LOOPMIX_PLATFORM_OWN_CONSOLE_H_
#define LOOPMIX_PLATFORM_OWN_CONSOLE_H_

namespace platform {

// Whether the program's console is its own: on Windows no other process is attached to it, as
// none is to the window that Explorer opens; a program run from a console window or a script
// shares that console with the shell. Never on POSIX, whose programs run in their user's terminal.
// A process without any console at all (its input and output pipes or files) is never started
// from Explorer either; there the environment variable LOOPMIX_OWN_CONSOLE=1 makes it take itself
// for one, so that tests can run it as Explorer would where no such window can be had (under wine,
// whose consoles cannot be told apart from a terminal's).
bool consoleOfItsOwn();

// From now on every way out of the program that ends it normally (main returning, exitProgram)
// first writes out the console and waits for a key press, so that the window stays until its
// reader has seen the last message. Key presses waiting in a console when the wait begins do not
// count; a standard input that has ended, or none at all, ends the wait at once. A Ctrl-C or the
// window closing still end the program at once (termination.h). Does nothing on POSIX.
void holdConsoleAtExit();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_OWN_CONSOLE_H_
