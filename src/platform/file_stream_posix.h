// The POSIX side of the file streams: a buffered stream over a file descriptor, which the
// replacement and the plain file write through too. Only the platform's *_posix.cpp files (and the
// *_wasi.cpp ones, whose files are POSIX ones) include this.
#ifndef LOOPMIX_PLATFORM_FILE_STREAM_POSIX_H_
#define LOOPMIX_PLATFORM_FILE_STREAM_POSIX_H_

#include <cstdint>
#include "platform/buffered_file.h"

namespace platform {

// A buffered stream (buffered_file.h) over a file descriptor.
class FileStream final : public BufferedFile {
 public:
  // Takes over fd, which is open for reading or for writing. A file written with syncOnFinish is
  // forced to disk by finish(), so that what replaces a user's file is really there.
  FileStream(int fd, bool forWriting, bool syncOnFinish = true);
  ~FileStream() override;

  bool readsAtAnyPlace() const override { return !forWriting() && size() != UNKNOWN_SIZE; }
  uint32_t readAt(uint64_t offset, void* data, uint32_t count) const override;

  // Writes out the buffer, flushes the file to disk when it was made with syncOnFinish, and closes
  // the descriptor.
  bool finish() override;

  // Closes the descriptor without writing out the buffer: the file is being thrown away.
  void discard();

 private:
  bool isOpen() const override { return fd_ >= 0; }
  size_t readSome(uint8_t* data, size_t count) override;
  bool writeOut(const uint8_t* data, size_t count) override;
  bool seekForward(uint64_t count) override;

  int fd_;
  bool syncOnFinish_;
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_POSIX_H_
