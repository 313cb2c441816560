// Files, found by name the way the program's users expect on a case-sensitive file system: each
// component of a path that exists as written is used as written; otherwise the directory entry
// whose name equals it without regard to ASCII case (several: the first in byte order). "\" and
// "/" both separate directories.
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
// and renamed over it by finish(). Dropped without finish(), or when the program is ended by a
// signal, the temporary file is removed and an earlier file at path is untouched. A symbolic link
// at path is followed: its target is the file replaced. Null when the file cannot be created: the
// directory is missing or not writable, path names a directory, or an existing file there is not
// writable by the user.
std::unique_ptr<OutputFile> createReplacement(std::string_view path);

// Creates path for writing, or empties an existing file of that name, never through a symbolic
// link of that name. Null when that cannot be done. What was written stays when finish() fails.
std::unique_ptr<OutputFile> createUnlinked(std::string_view path);

// Deletes the file that openForReading(path) would find. False when nothing was deleted.
bool removeFile(std::string_view path);

// Runs that share a working directory share its intermediate file: this waits until no other run
// in the current directory holds the directory, then holds it until releaseWorkingDirectory() or
// the end of the program. Leaves no file behind. False when the directory cannot be held.
bool holdWorkingDirectory();
void releaseWorkingDirectory();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_SYSTEM_H_
