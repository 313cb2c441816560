// The destination: a user's file is replaced whole or not at all, however the run ends.
#ifndef LOOPMIX_PLATFORM_REPLACEMENT_FILE_H_
#define LOOPMIX_PLATFORM_REPLACEMENT_FILE_H_

#include <memory>
#include <string_view>

#include "platform/file_stream.h"

namespace platform {

// A file that replaces path whole or not at all. It is written beside path under a temporary name
// and renamed over it by finish(), after the whole file has been written and flushed to disk.
// Dropped without finish(), after a failed write, at exitProgram, or when the program is ended by
// a signal, the temporary file is removed and an earlier file at path is untouched. A new file
// gets the mode any new file gets (0666 less the umask); a replaced one keeps its permission bits
// and, where the user may give it, its owner. A symbolic link at path is followed: its target is
// the file replaced, in the target's directory, and the link stays. A device or FIFO at path
// cannot be replaced and is written in place. Null when the file cannot be created: the directory
// is missing or not writable, path names a directory, an existing file there is not writable by
// the user, or a FIFO there has no reader. Installs the termination handlers
// (installTerminationHandlers).
std::unique_ptr<OutputFile> createReplacement(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_REPLACEMENT_FILE_H_
