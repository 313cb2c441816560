// The Windows side of the file streams: a buffered stream over a file handle, which the replacement
// and the plain file write through too. Only the platform's Windows files include this.
#ifndef LOOPMIX_PLATFORM_FILE_STREAM_WINDOWS_H_
#define LOOPMIX_PLATFORM_FILE_STREAM_WINDOWS_H_

#include <cstdint>
#include "platform/buffered_file.h"
#include "platform/unique_handle_windows.h"

namespace platform {

// A buffered stream (buffered_file.h) over a file handle.
class FileStream final : public BufferedFile {
 public:
  // Takes over file, which is open for reading or for writing. A file written with syncOnFinish is
  // forced to disk by finish(), so that what replaces a user's file is really there.
  FileStream(UniqueHandle file, bool forWriting, bool syncOnFinish = true);
  ~FileStream() override;

  // Writes out the buffer, flushes the file to disk when it was made with syncOnFinish, and closes
  // the handle.
  bool finish() override;

  // Closes the handle without writing out the buffer: the file is being thrown away.
  void discard();

 private:
  bool isOpen() const override { return file_.valid(); }
  size_t readSome(uint8_t* data, size_t count) override;
  bool writeOut(const uint8_t* data, size_t count) override;
  bool seekForward(uint64_t count) override;

  UniqueHandle file_;
  bool syncOnFinish_;
  bool onDisk_;  // a file of a file system, not a pipe or a device: it seeks and syncs
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_WINDOWS_H_
