// A stream over bytes in memory: the tests feed readers with it and look at what writers wrote,
// and it can be told to fail after a number of bytes, like a disk that fills up.
#ifndef LOOPMIX_PLATFORM_MEMORY_STREAM_H_
#define LOOPMIX_PLATFORM_MEMORY_STREAM_H_

#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace platform {

class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Writes beyond this many bytes in all fail (a full disk).
  void failWritesAfter(uint64_t byteCount) { writeLimit_ = byteCount; }

  // Reports an unknown size, as a pipe does.
  void hideSize() { sizeKnown_ = false; }

  uint32_t read(void* data, uint32_t count) override;
  bool write(const void* data, uint32_t count) override;
  void skip(uint32_t count) override;
  bool atEnd() const override { return atEnd_; }
  bool failed() const override { return failed_; }
  uint64_t remaining() const override;
  bool readsAtAnyPlace() const override { return sizeKnown_; }
  uint32_t readAt(uint64_t offset, void* data, uint32_t count) const override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t position() const { return position_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  uint64_t writeLimit_ = UINT64_MAX;
  bool atEnd_ = false;
  bool failed_ = false;
  bool sizeKnown_ = true;
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_MEMORY_STREAM_H_
