#include "formats/block_writer.h"

BlockWriter::BlockWriter(platform::Stream& stream)
    : stream_(stream), block_(new uint8_t[BLOCK_BYTES]) {}

// Long runs of numbers are encoded a block's room at a time, without a check of the room for each:
// the block goes out at the same places as put16 and put32 would send it.
template <uint32_t WIDTH, typename Number, typename Encode>
void BlockWriter::putRun(const Number* numbers, uint32_t count, Encode encode) {
  while (count > 0) {
    if (used_ + WIDTH > BLOCK_BYTES) writeBlock();
    const uint32_t room = (BLOCK_BYTES - used_) / WIDTH;
    const uint32_t taken = count < room ? count : room;
    uint8_t* out = block_.get() + used_;
    for (uint32_t i = 0; i < taken; ++i) encode(out + WIDTH * i, numbers[i]);
    used_ += WIDTH * taken;
    numbers += taken;
    count -= taken;
  }
}

void BlockWriter::putSamples(const int16_t* samples, uint32_t count) {
  putRun<2>(samples, count,
            [](uint8_t* out, int16_t sample) { encodeLE16(out, static_cast<uint16_t>(sample)); });
}

void BlockWriter::putWords(const int32_t* words, uint32_t count) {
  putRun<4>(words, count,
            [](uint8_t* out, int32_t word) { encodeLE32(out, static_cast<uint32_t>(word)); });
}

bool BlockWriter::finish() {
  writeBlock();
  return ok_;
}

void BlockWriter::writeBlock() {
  if (ok_ && used_ > 0 && !stream_.write(block_.get(), used_)) ok_ = false;
  used_ = 0;
}
