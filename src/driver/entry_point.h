// The whole program: what main does.
#ifndef LOOPMIX_DRIVER_ENTRY_POINT_H_
#define LOOPMIX_DRIVER_ENTRY_POINT_H_

// Prints the banner, reads the command line (a syntax error prints the syntax text and ends the
// program with exit code 1) and runs the stages. Returns 0 after a completed run; every failure
// ends the program where it is found, with exit code 1. In a console window of its own (started
// from Explorer, own_console.h) one argument is a sound dropped onto the program, and every way
// out waits for a key first.
int loopmixMain(int argumentCount, const char* const* arguments);

#endif  // LOOPMIX_DRIVER_ENTRY_POINT_H_
