#include "formats/block_writer.h"

BlockWriter::BlockWriter(platform::Stream& stream)
    : stream_(stream), block_(new uint8_t[BLOCK_BYTES]) {}

void BlockWriter::putSamples(const int16_t* samples, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) put16(static_cast<uint16_t>(samples[i]));
}

bool BlockWriter::finish() {
  writeBlock();
  return ok_;
}

void BlockWriter::writeBlock() {
  if (ok_ && used_ > 0 && !stream_.write(block_.get(), used_)) ok_ = false;
  used_ = 0;
}
