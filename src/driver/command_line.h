// The command line: LOOPMIX <source>[.WAV|.EWS] <destination>[.WAV|.EWS] [options].
//
// Every argument is uppercased (a to z only). The first two are the file names, whatever they
// look like: each keeps the extension ".EWS", or else gets ".WAV" in place of its own (or of
// none) and counts as a WAV file. Every further argument is an option, "/" and a letter:
//   /T=n  mix times, 1 to 65535            /R  passes evenly spaced instead of at random
//   /S=n  loop size, 1 to 1073741823       /Z  every pass adds (no subtracting by turns)
//   /M    memory lines                     /L  a WAV loop carries its loop points ("smpl")
//   /W    WAV sources of 24 and 32 bits, floating point and WAVE_FORMAT_EXTENSIBLE
// Characters after R, Z, M, L and W are ignored (/LOOP is /L). /L and /W are this program's own,
// beyond the original's: off unless given, and the syntax text does not list them.
// A number is read like the C library's unsigned scan: blanks, a sign, digits up to the first
// non-digit; no digits at all leave the setting as it was. Options may repeat; the last wins.
#ifndef LOOPMIX_DRIVER_COMMAND_LINE_H_
#define LOOPMIX_DRIVER_COMMAND_LINE_H_

// Reads the arguments into source, destination and the option settings. arguments[0], the
// program's own name, is not looked at. False when the line has a syntax error: fewer than two
// file names, an argument after them that does not begin with "/" (nothing after it is read), a
// bad option or number (the rest is still read), or an argument or file name longer than a String
// holds.
bool readCommandLine(int argumentCount, const char* const* arguments);

// Reads the one argument of a program started from Explorer with a sound dropped onto it
// (own_console.h): the source, as the first argument of a command line is read, and beside it the
// destination, named after it with LOOP added to its base name and of its kind (PAD.WAV gives
// PADLOOP.WAV, PAD.EWS gives PADLOOP.EWS). The options keep their defaults. False when a name is
// longer than a String holds.
bool readDroppedSource(const char* argument);

// Prints the syntax text, the program's answer to a syntax error.
void printSyntax();

// Puts the file names and the option settings back as they were before any command line, for
// tests that read several.
void resetCommandLine();

#endif  // LOOPMIX_DRIVER_COMMAND_LINE_H_
