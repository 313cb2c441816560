// The POSIX side of the file streams: a buffered stream over a file descriptor, which the
// replacement and the plain file write through too. Only the platform's *_posix.cpp files include
// this.
#ifndef LOOPMIX_PLATFORM_FILE_STREAM_POSIX_H_
#define LOOPMIX_PLATFORM_FILE_STREAM_POSIX_H_

#include <cstdint>
#include <memory>

#include "platform/file_stream.h"

namespace platform {

// Reads and writes go through a 64 KiB buffer, so the readers' small reads cost no system call
// each, and large blocks go straight to the descriptor.
class FileStream final : public OutputFile {
 public:
  static constexpr uint32_t BUFFER_SIZE = 64 * 1024;

  // Takes over fd, which is open for reading or for writing. A file written with syncOnFinish is
  // forced to disk by finish(), so that what replaces a user's file is really there.
  FileStream(int fd, bool forWriting, bool syncOnFinish = true);
  ~FileStream() override;

  uint32_t read(void* data, uint32_t count) override;
  bool write(const void* data, uint32_t count) override;
  void skip(uint32_t count) override;
  bool atEnd() const override { return atEnd_; }
  bool failed() const override { return failed_; }
  uint64_t remaining() const override;
  bool readsAtAnyPlace() const override { return !forWriting_ && size_ != UNKNOWN_SIZE; }
  uint32_t readAt(uint64_t offset, void* data, uint32_t count) const override;

  // Writes out the buffer, flushes the file to disk when it was made with syncOnFinish, and closes
  // the descriptor.
  bool finish() override;

  // Closes the descriptor without writing out the buffer: the file is being thrown away.
  void discard();

 private:
  bool writeOut(const uint8_t* data, size_t count);
  bool flushBuffer();
  size_t readSome(uint8_t* data, size_t count);

  int fd_;
  bool forWriting_;
  bool syncOnFinish_;
  bool atEnd_ = false;
  bool failed_ = false;
  uint64_t size_;          // the file's size when it was opened, or UNKNOWN_SIZE
  uint64_t position_ = 0;  // the stream's position, buffer included
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t bufferStart_ = 0;  // reading: next unread byte
  uint32_t bufferEnd_ = 0;    // reading: end of the bytes read; writing: bytes waiting
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_POSIX_H_
