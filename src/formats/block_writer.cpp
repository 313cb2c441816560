#include "formats/block_writer.h"

BlockWriter::BlockWriter(platform::Stream& stream)
    : stream_(stream), block_(new uint8_t[BLOCK_BYTES]) {}

// Long runs of numbers are encoded a block's room at a time, without a check of the room for each:
// the block goes out at the same places as put16 and put32 would send it.
void BlockWriter::putSamples(const int16_t* samples, uint32_t count) {
  while (count > 0) {
    if (used_ + 2 > BLOCK_BYTES) writeBlock();
    const uint32_t room = (BLOCK_BYTES - used_) / 2;
    const uint32_t taken = count < room ? count : room;
    uint8_t* out = block_.get() + used_;
    for (uint32_t i = 0; i < taken; ++i) encodeLE16(out + 2 * i, static_cast<uint16_t>(samples[i]));
    used_ += 2 * taken;
    samples += taken;
    count -= taken;
  }
}

void BlockWriter::putWords(const int32_t* words, uint32_t count) {
  while (count > 0) {
    if (used_ + 4 > BLOCK_BYTES) writeBlock();
    const uint32_t room = (BLOCK_BYTES - used_) / 4;
    const uint32_t taken = count < room ? count : room;
    uint8_t* out = block_.get() + used_;
    for (uint32_t i = 0; i < taken; ++i) encodeLE32(out + 4 * i, static_cast<uint32_t>(words[i]));
    used_ += 4 * taken;
    words += taken;
    count -= taken;
  }
}

bool BlockWriter::finish() {
  writeBlock();
  return ok_;
}

void BlockWriter::writeBlock() {
  if (ok_ && used_ > 0 && !stream_.write(block_.get(), used_)) ok_ = false;
  used_ = 0;
}
