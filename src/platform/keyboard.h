// The keyboard, polled between mixing passes so that Escape can cancel a run.
#ifndef LOOPMIX_PLATFORM_KEYBOARD_H_
#define LOOPMIX_PLATFORM_KEYBOARD_H_

namespace platform {

inline constexpr int ESCAPE_KEY = 27;

// Gets standard input ready for polling. A terminal (a console on Windows) is put into a mode
// without line editing and echo (terminal_mode.h) and is restored on every way out of the program
// (normal end, exitProgram, and what termination.h lists: on POSIX the signals, on Windows Ctrl-C,
// Ctrl-Break and the console closing); it installs the termination handlers for that
// (installTerminationHandlers). Call it once, early in the run, before a file is opened: whether
// there is a standard input at all is decided here. keyWaiting() calls it when nobody has.
void startKeyboard();

// True when a key is waiting. Never blocks, but for one short wait at the first look on Windows at
// an input that the system cannot be asked about (a character device, or a pipe it cannot peek
// into), for the bytes that were waiting in it when the run started.
// On a POSIX terminal a lone ESC byte is Escape (so is one followed by another ESC: Escape pressed
// twice), while an ESC that starts an escape sequence (an arrow or function key, Alt with a key:
// more bytes waiting right behind it) is discarded whole with its sequence. A terminal whose run is
// in the background has no key for it. On a Windows console a key press whose character is 27 is
// Escape; keys without a character (arrows, function keys, a shift key alone) are discarded, and
// any other character comes as the bytes of its UTF-8.
// On a pipe or file every byte is a key; its end, or no standard input at all, means no key.
bool keyWaiting();

// Reads the waiting key; its low 8 bits are its character code. Only call after keyWaiting()
// said true; with no key waiting it returns 0.
int readKey();

// True when no key can come any more: standard input has ended (a pipe or file read to its end, a
// hang-up, an error) or there is none at all. A terminal or console never ends so. For a wait
// for a key, which must not outlast what can bring one.
bool keysEnded();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_KEYBOARD_H_
