#include "platform/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

uint32_t MemoryStream::read(void* data, uint32_t count) {
  uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(count, available));
  if (got > 0) std::memcpy(data, bytes_.data() + position_, got);
  position_ += got;
  if (got < count) atEnd_ = true;
  return got;
}

bool MemoryStream::write(const void* data, uint32_t count) {
  uint64_t allowed = position_ < writeLimit_ ? writeLimit_ - position_ : 0;
  uint32_t put = static_cast<uint32_t>(std::min<uint64_t>(count, allowed));
  if (position_ + put > bytes_.size()) bytes_.resize(static_cast<size_t>(position_ + put));
  if (put > 0) std::memcpy(bytes_.data() + position_, data, put);
  position_ += put;
  if (put < count) failed_ = true;
  return put == count;
}

void MemoryStream::skip(uint32_t count) { position_ += count; }

uint32_t MemoryStream::readAt(uint64_t offset, void* data, uint32_t count) const {
  uint64_t at = position_ + offset;
  uint64_t available = at < bytes_.size() ? bytes_.size() - at : 0;
  uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(count, available));
  if (got > 0) std::memcpy(data, bytes_.data() + at, got);
  return got;
}

uint64_t MemoryStream::remaining() const {
  if (!sizeKnown_) return UNKNOWN_SIZE;
  return position_ < bytes_.size() ? bytes_.size() - position_ : 0;
}

}  // namespace platform
