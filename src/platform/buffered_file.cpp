#include "platform/buffered_file.h"

#include <algorithm>
#include <cstring>

namespace platform {

BufferedFile::BufferedFile(bool forWriting, uint64_t size)
    : forWriting_(forWriting), size_(size), buffer_(new uint8_t[BUFFER_SIZE]) {}

uint32_t BufferedFile::read(void* data, uint32_t count) {
  uint8_t* out = static_cast<uint8_t*>(data);
  uint32_t done = 0;
  while (done < count && !atEnd_) {
    uint32_t buffered = bufferEnd_ - bufferStart_;
    if (buffered > 0) {
      uint32_t take = std::min(buffered, count - done);
      std::memcpy(out + done, buffer_.get() + bufferStart_, take);
      bufferStart_ += take;
      done += take;
      continue;
    }
    uint32_t wanted = count - done;
    // What is left of a large request goes straight into the caller's memory, however little,
    // so that the buffer is empty for the next one: refilled here, it would carry a block's worth
    // into every following request and each block of a sample chunk would be copied twice.
    if (count >= BUFFER_SIZE / 4) {
      size_t got = readSome(out + done, wanted);
      done += static_cast<uint32_t>(got);
      if (got < wanted) atEnd_ = true;
    } else {
      size_t got = readSome(buffer_.get(), BUFFER_SIZE);
      bufferStart_ = 0;
      bufferEnd_ = static_cast<uint32_t>(got);
      if (got == 0) atEnd_ = true;
    }
  }
  position_ += done;
  if (done < count) atEnd_ = true;
  return done;
}

bool BufferedFile::flushBuffer() {
  if (bufferEnd_ == 0) return !failed_;
  if (!failed_ && !writeOut(buffer_.get(), bufferEnd_)) failed_ = true;
  bufferEnd_ = 0;
  return !failed_;
}

void BufferedFile::dropBuffer() {
  bufferEnd_ = 0;
  failed_ = true;
}

bool BufferedFile::write(const void* data, uint32_t count) {
  if (failed_ || !isOpen()) {
    failed_ = true;
    return false;
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (count > BUFFER_SIZE - bufferEnd_) {
    if (!flushBuffer()) return false;
    if (count >= BUFFER_SIZE) {
      if (!writeOut(in, count)) failed_ = true;
      position_ += count;
      return !failed_;
    }
  }
  std::memcpy(buffer_.get() + bufferEnd_, in, count);
  bufferEnd_ += count;
  position_ += count;
  return true;
}

void BufferedFile::skip(uint32_t count) {
  uint32_t buffered = bufferEnd_ - bufferStart_;
  position_ += count;
  if (count <= buffered) {
    bufferStart_ += count;
    return;
  }
  uint64_t beyond = count - buffered;
  bufferStart_ = bufferEnd_ = 0;
  if (seekForward(beyond)) return;
  // Not seekable (a pipe): read and drop.
  while (beyond > 0) {
    size_t got =
        readSome(buffer_.get(), static_cast<size_t>(std::min<uint64_t>(beyond, BUFFER_SIZE)));
    if (got == 0) break;
    beyond -= got;
  }
}

uint64_t BufferedFile::remaining() const {
  if (size_ == UNKNOWN_SIZE) return UNKNOWN_SIZE;
  return position_ < size_ ? size_ - position_ : 0;
}

}  // namespace platform
