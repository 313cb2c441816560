// Files as streams: the sources the program reads, and the interface of the files it writes (a
// replacement, see replacement_file.h, and the plain intermediate file, see plain_file.h). Names
// are found without regard to case as name_lookup.h describes.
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

// Deletes the file that openForReading(path) would find. False when nothing was deleted.
bool removeFile(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_H_
