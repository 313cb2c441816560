// Files as streams: the sources the program reads, and the interface of the files it writes (a
// replacement, see replacement_file.h, and the plain intermediate file, see plain_file.h). Names
// are found without regard to case: on POSIX as name_lookup.h describes, on Windows by the file
// system itself; "\" and "/" both separate directories. On Windows names go to the system's wide
// calls as UTF-16, and a name too long for its classic limit (MAX_PATH) goes as a long path.
#ifndef LOOPMIX_PLATFORM_FILE_STREAM_H_
#define LOOPMIX_PLATFORM_FILE_STREAM_H_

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
  // Writes out the buffer and closes the file; a replacement is flushed to disk first and then
  // renamed over its destination. False when any of that failed, or when an earlier write failed.
  virtual bool finish() = 0;
};

// Deletes the file that openForReading(path) would find. False when nothing was deleted (on
// Windows also when the file is read-only).
bool removeFile(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_H_
