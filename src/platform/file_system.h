// Files, found by name the way the program's users expect on a case-sensitive file system (see
// name_lookup.h).
#ifndef LOOPMIX_PLATFORM_FILE_SYSTEM_H_
#define LOOPMIX_PLATFORM_FILE_SYSTEM_H_

#include <memory>
#include <string_view>

#include "platform/stream.h"

namespace platform {

// Opens an existing file for binary reading; null when there is none, it is a directory, or it
// cannot be read.
std::unique_ptr<Stream> openForReading(std::string_view path);

// A file being written. Every write goes through a buffer; finish() completes the file.
class OutputFile : public Stream {
 public:
  // Writes out the buffer, flushes the file to disk and closes it; a replacement is then renamed
  // over its destination. False when any of that failed, or when an earlier write failed.
  virtual bool finish() = 0;
};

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

// Creates path for writing, or empties an existing file of that name. Null when that cannot be
// done, and when path is a symbolic link (nothing is written through it) or anything but a plain
// file. What was written stays when finish() fails.
std::unique_ptr<OutputFile> createUnlinked(std::string_view path);

// Deletes the file that openForReading(path) would find. False when nothing was deleted.
bool removeFile(std::string_view path);

// Runs that share a working directory share its intermediate file: this waits until no other run
// in the current directory holds the directory, then holds it until releaseWorkingDirectory() or
// the end of the program, however it ends. Leaves no file behind. A second call while held does
// nothing. False when the directory cannot be held (it cannot be opened, or its file system has
// no locks for directories, as NFS).
bool holdWorkingDirectory();
void releaseWorkingDirectory();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_SYSTEM_H_
