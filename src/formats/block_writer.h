// BlockWriter: what the file writers put their numbers through. Fields and samples are encoded
// little-endian into a 64 KiB block, and the block goes to the stream when it is full, so a file is
// written in a few large writes instead of one small write a number.
#ifndef LOOPMIX_FORMATS_BLOCK_WRITER_H_
#define LOOPMIX_FORMATS_BLOCK_WRITER_H_

#include <cstdint>
#include <memory>

#include "formats/little_endian.h"
#include "platform/stream.h"

class BlockWriter {
 public:
  static constexpr uint32_t BLOCK_BYTES = 64 * 1024;

  explicit BlockWriter(platform::Stream& stream);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void putId(const char* id) { put32(idValue(id)); }

  void put16(uint16_t value) {
    if (used_ + 2 > BLOCK_BYTES) writeBlock();
    encodeLE16(block_.get() + used_, value);
    used_ += 2;
  }

  void put32(uint32_t value) {
    if (used_ + 4 > BLOCK_BYTES) writeBlock();
    encodeLE32(block_.get() + used_, value);
    used_ += 4;
  }

  // Each sample as a signed 16-bit value.
  void putSamples(const int16_t* samples, uint32_t count);

  // Each word as a signed 32-bit value.
  void putWords(const int32_t* words, uint32_t count);

  // Writes what is still in the block. True when every write of this writer succeeded; after a
  // failed write nothing more is written.
  bool finish();

 private:
  // count numbers of WIDTH bytes each, encode(out, number) writing one.
  template <uint32_t WIDTH, typename Number, typename Encode>
  void putRun(const Number* numbers, uint32_t count, Encode encode);

  void writeBlock();

  platform::Stream& stream_;
  std::unique_ptr<uint8_t[]> block_;
  uint32_t used_ = 0;
  bool ok_ = true;
};

#endif  // LOOPMIX_FORMATS_BLOCK_WRITER_H_
