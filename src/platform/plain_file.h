// The run's intermediate file, written in place under its own name. The name is fixed and known
// to anyone who can write the working directory, so nothing planted there under it (a symbolic
// link to a file of the user's, on Windows any reparse point such as a junction, a FIFO, a
// device, another name of a file elsewhere) is ever written.
#ifndef LOOPMIX_PLATFORM_PLAIN_FILE_H_
#define LOOPMIX_PLATFORM_PLAIN_FILE_H_

#include <memory>
#include <string_view>

#include "platform/file_stream.h"

namespace platform {

// Creates path for writing, or empties an existing file of that name. An existing file that has
// other names too (a hard link) is not emptied: the name is taken off it and made anew, so that
// the other names keep their bytes. Null when that cannot be done, and when path is a symbolic
// link or other reparse point (nothing is written through it, and under wine, which opens what a
// host's link to a file leads to, neither) or anything but a plain file. Unlike a replacement it
// is not flushed to disk by finish(). What was written stays when finish() fails.
//
// From its creation until removePlainFile(), a signal that ends the program (SIGINT, SIGTERM,
// SIGHUP and the others of termination.h; on Windows Ctrl-C, Ctrl-Break and the console closing)
// removes the file, written or not; every other end, exitProgram among them, leaves it. Installs
// the termination handlers (installTerminationHandlers). One such file at a time.
std::unique_ptr<OutputFile> createPlainFile(std::string_view path);

// Deletes the file that createPlainFile() made, under the name it was made by, and ends the
// signals' claim on it. False when nothing was deleted.
bool removePlainFile();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_PLAIN_FILE_H_
