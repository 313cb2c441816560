// The run's intermediate file, written in place under its own name. The name is fixed and known
// to anyone who can write the working directory, so nothing planted there under it (a symbolic
// link to a file of the user's, on Windows any reparse point such as a junction, a FIFO, a
// device) is ever written.
#ifndef LOOPMIX_PLATFORM_PLAIN_FILE_H_
#define LOOPMIX_PLATFORM_PLAIN_FILE_H_

#include <memory>
#include <string_view>

#include "platform/file_stream.h"

namespace platform {

// Creates path for writing, or empties an existing file of that name. Null when that cannot be
// done, and when path is a symbolic link or other reparse point (nothing is written through it)
// or anything but a plain file. Unlike a replacement it is not flushed to disk by finish(). What
// was written stays when finish() fails.
std::unique_ptr<OutputFile> createPlainFile(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_PLAIN_FILE_H_
