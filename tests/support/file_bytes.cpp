#include "support/file_bytes.h"

#include <algorithm>

namespace test_support {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes le16(uint16_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes le16s(std::initializer_list<int16_t> values) { return le16s(std::vector<int16_t>(values)); }

Bytes le16s(const std::vector<int16_t>& values) {
  Bytes bytes;
  for (int16_t value : values) {
    Bytes one = le16(static_cast<uint16_t>(value));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

Bytes le32s(std::initializer_list<int32_t> values) {
  Bytes bytes;
  for (int32_t value : values) {
    Bytes one = le32(static_cast<uint32_t>(value));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes chunk(std::string_view id, const Bytes& data) {
  return chunk(id, static_cast<uint32_t>(data.size()), data);
}

Bytes chunk(std::string_view id, uint32_t length, const Bytes& data) {
  return join({bytesOf(id), le32(length), data});
}

Bytes cutTo(const Bytes& bytes, size_t size) {
  return Bytes(bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

Bytes shrunkBy(const Bytes& bytes, size_t count) {
  return cutTo(bytes, bytes.size() - std::min(count, bytes.size()));
}

Bytes changed16(const Bytes& bytes, size_t offset, uint16_t value) {
  return changed(bytes, offset, le16(value));
}

Bytes changed32(const Bytes& bytes, size_t offset, uint32_t value) {
  return changed(bytes, offset, le32(value));
}

Bytes changed(const Bytes& bytes, size_t offset, const Bytes& replacement) {
  Bytes result = bytes;
  if (result.size() < offset + replacement.size()) result.resize(offset + replacement.size());
  std::copy(replacement.begin(), replacement.end(),
            result.begin() + static_cast<std::ptrdiff_t>(offset));
  return result;
}

std::unique_ptr<platform::MemoryStream> streamOf(const Bytes& bytes, Source source) {
  auto stream = std::make_unique<platform::MemoryStream>(bytes);
  if (source == Source::kPipe) stream->hideSize();
  return stream;
}

std::string sourceName(const testing::TestParamInfo<Source>& source) {
  return source.param == Source::kFile ? "File" : "Pipe";
}

void expectFailedWritesReported(const std::function<int(platform::Stream&)>& write,
                                std::initializer_list<uint64_t> limits, uint64_t size) {
  for (uint64_t limit : limits) {
    SCOPED_TRACE("writes fail after " + std::to_string(limit) + " bytes");
    platform::MemoryStream stream;
    stream.failWritesAfter(limit);
    EXPECT_EQ(write(stream), 0);
  }
  platform::MemoryStream exact;
  exact.failWritesAfter(size);
  EXPECT_EQ(write(exact), 1);
  EXPECT_EQ(exact.bytes().size(), size);
}

}  // namespace test_support
