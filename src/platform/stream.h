// A binary byte stream: what the file readers and writers work on. The stage that needs a file
// opens one, hands it to a reader or writer and closes it; readers and writers never open, name or
// close a stream themselves. Files and in-memory buffers both implement it.
#ifndef LOOPMIX_PLATFORM_STREAM_H_
#define LOOPMIX_PLATFORM_STREAM_H_

#include <cstdint>

namespace platform {

class Stream {
 public:
  // The stream does not know how many bytes are left (a pipe, say).
  static constexpr uint64_t UNKNOWN_SIZE = UINT64_MAX;

  virtual ~Stream() = default;

  // Reads up to `count` bytes into `data` and returns how many were read. A short count means the
  // end of the stream was met (or the device failed), and sets the end-of-file indication.
  virtual uint32_t read(void* data, uint32_t count) = 0;

  // Writes `count` bytes. False when not all of them could be written; the stream then stays
  // failed, so a writer may check once at its end instead of after every call.
  virtual bool write(const void* data, uint32_t count) = 0;

  // Moves forward by `count` bytes from the current position. Moving past the end is allowed: the
  // next read then meets the end.
  virtual void skip(uint32_t count) = 0;

  // True once a read has met the end of the stream.
  virtual bool atEnd() const = 0;

  // True once any write has failed.
  virtual bool failed() const = 0;

  // The number of bytes from the current position to the end, or UNKNOWN_SIZE. Readers use it to
  // size a sample array for a chunk whose length field runs past the end of the file.
  virtual uint64_t remaining() const = 0;

  // Whether readAt works: a file of known size that can be read at any place, by several threads
  // at once. A reader that uses it moves the position on with skip afterwards.
  virtual bool readsAtAnyPlace() const { return false; }

  // Reads up to count bytes from offset bytes past the current position into data, without moving
  // the position or setting the end-of-file indication, and returns how many were read (fewer only
  // at the end of the stream). May be called from several threads at once, while no other call is
  // made. Only where readsAtAnyPlace().
  virtual uint32_t readAt(uint64_t offset, void* data, uint32_t count) const {
    (void)offset;
    (void)data;
    (void)count;
    return 0;
  }

  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_STREAM_H_
