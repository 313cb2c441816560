// BufferedFile: what the file streams of every system share. Reads and writes go through a 64 KiB
// buffer, so the readers' small reads cost no system call each, and large blocks go straight to
// the file. Each system's FileStream gives the few calls that move bytes to and from its files.
#ifndef LOOPMIX_PLATFORM_BUFFERED_FILE_H_
#define LOOPMIX_PLATFORM_BUFFERED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_stream.h"

namespace platform {

class BufferedFile : public OutputFile {
 public:
  static constexpr uint32_t BUFFER_SIZE = 64 * 1024;

  uint32_t read(void* data, uint32_t count) override;
  bool write(const void* data, uint32_t count) override;
  void skip(uint32_t count) override;
  bool atEnd() const override { return atEnd_; }
  bool failed() const override { return failed_; }
  uint64_t remaining() const override;

 protected:
  // size: the file's size when it was opened, or UNKNOWN_SIZE.
  BufferedFile(bool forWriting, uint64_t size);

  // Writes out what the buffer holds for writing. False when this or an earlier write failed.
  bool flushBuffer();

  // The file is closed and thrown away: nothing waits any more, and nothing more can be written.
  void dropBuffer();
  void markFailed() { failed_ = true; }

  bool forWriting() const { return forWriting_; }
  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }

 private:
  // Whether the file is still open.
  virtual bool isOpen() const = 0;
  // Reads up to count bytes, fewer only at the end of the file or when it failed.
  virtual size_t readSome(uint8_t* data, size_t count) = 0;
  // Writes all count bytes; false when they could not all be written.
  virtual bool writeOut(const uint8_t* data, size_t count) = 0;
  // Moves the file's own position forward by count bytes; false where it cannot seek (a pipe).
  virtual bool seekForward(uint64_t count) = 0;

  bool forWriting_;
  bool atEnd_ = false;
  bool failed_ = false;
  uint64_t size_;
  uint64_t position_ = 0;  // the stream's position, buffer included
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t bufferStart_ = 0;  // reading: next unread byte
  uint32_t bufferEnd_ = 0;    // reading: end of the bytes read; writing: bytes waiting
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_BUFFERED_FILE_H_
