// The destination: a user's file is replaced whole or not at all, however the run ends.
#ifndef LOOPMIX_PLATFORM_REPLACEMENT_FILE_H_
#define LOOPMIX_PLATFORM_REPLACEMENT_FILE_H_

#include <memory>
#include <string_view>

#include "platform/file_stream.h"

namespace platform {

// A file that replaces path whole or not at all. It is written beside path under a temporary name
// and renamed over it by finish(), after the whole file has been written and flushed to disk (on
// Windows one move that replaces the earlier file and is written through to the disk before it
// returns). Dropped without finish(), after a failed write, at exitProgram, or when the program is
// ended early (termination.h), the temporary file is removed and an earlier file at path is
// untouched. On POSIX a new file gets the mode any new file gets (0666 less the umask); a replaced
// one keeps its permission bits and, where the user may give it, its owner. On Windows the file
// gets the access rights that any new file in its directory gets. A symbolic link at path (on
// Windows a junction too) is followed: its target is the file replaced, in the target's directory,
// and the link stays. A device or FIFO at path (on Windows a device such as NUL, or a pipe) cannot
// be replaced and is written in place. Null when the file cannot be created: the directory is
// missing or not writable, path names a directory, an existing file there is not writable by the
// user (on Windows also one that is read-only, or held open by a program that does not let it
// be written), a FIFO there has no reader, or on Windows a link there leads nowhere. Installs the
// termination handlers (installTerminationHandlers).
std::unique_ptr<OutputFile> createReplacement(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_REPLACEMENT_FILE_H_
