// The Windows side of the file streams: a buffered stream over a file handle, which the replacement
// and the plain file write through too. Only the platform's Windows files include this.
#ifndef LOOPMIX_PLATFORM_FILE_STREAM_WINDOWS_H_
#define LOOPMIX_PLATFORM_FILE_STREAM_WINDOWS_H_

#include <cstdint>
#include <memory>

#include "platform/file_stream.h"
#include "platform/unique_handle_windows.h"

namespace platform {

// Reads and writes go through a 64 KiB buffer, so the readers' small reads cost no system call
// each, and large blocks go straight to the file.
class FileStream final : public OutputFile {
 public:
  static constexpr uint32_t BUFFER_SIZE = 64 * 1024;

  // Takes over file, which is open for reading or for writing. A file written with syncOnFinish is
  // forced to disk by finish(), so that what replaces a user's file is really there.
  FileStream(UniqueHandle file, bool forWriting, bool syncOnFinish = true);
  ~FileStream() override;

  uint32_t read(void* data, uint32_t count) override;
  bool write(const void* data, uint32_t count) override;
  void skip(uint32_t count) override;
  bool atEnd() const override { return atEnd_; }
  bool failed() const override { return failed_; }
  uint64_t remaining() const override;

  // Writes out the buffer, flushes the file to disk when it was made with syncOnFinish, and closes
  // the handle.
  bool finish() override;

  // Closes the handle without writing out the buffer: the file is being thrown away.
  void discard();

 private:
  bool writeOut(const uint8_t* data, size_t count);
  bool flushBuffer();
  size_t readSome(uint8_t* data, size_t count);

  UniqueHandle file_;
  bool forWriting_;
  bool syncOnFinish_;
  bool onDisk_;  // a file of a file system, not a pipe or a device: it seeks and syncs
  bool atEnd_ = false;
  bool failed_ = false;
  uint64_t size_;          // the file's size when it was opened, or UNKNOWN_SIZE
  uint64_t position_ = 0;  // the stream's position, buffer included
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t bufferStart_ = 0;  // reading: next unread byte
  uint32_t bufferEnd_ = 0;    // reading: end of the bytes read; writing: bytes waiting
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_WINDOWS_H_
