#include "support/sound_bytes.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace test_support {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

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

Bytes le32s(const std::vector<int32_t>& values) {
  Bytes bytes;
  for (int32_t value : values) {
    Bytes one = le32(static_cast<uint32_t>(value));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

Bytes le24s(const std::vector<int32_t>& values) {
  Bytes bytes;
  for (int32_t value : values) {
    const uint32_t bits = static_cast<uint32_t>(value);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                               static_cast<uint8_t>(bits >> 16)});
  }
  return bytes;
}

Bytes floats32(const std::vector<float>& values) {
  Bytes bytes;
  for (float value : values) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    Bytes one = le32(bits);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

Bytes floats64(const std::vector<double>& values) {
  Bytes bytes;
  for (double value : values) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    Bytes low = le32(static_cast<uint32_t>(bits));
    Bytes high = le32(static_cast<uint32_t>(bits >> 32));
    bytes.insert(bytes.end(), low.begin(), low.end());
    bytes.insert(bytes.end(), high.begin(), high.end());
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

Bytes wavFile(std::initializer_list<Bytes> chunks) {
  Bytes body = bytesOf("WAVE");
  for (const Bytes& part : chunks) body.insert(body.end(), part.begin(), part.end());
  return join({bytesOf("RIFF"), le32(static_cast<uint32_t>(body.size())), body});
}

Bytes fmtFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  return join({le16(tag), le16(channels), le32(rate), le32(rate * blockAlign), le16(blockAlign),
               le16(bits)});
}

Bytes fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return chunk("fmt ", fmtFields(tag, channels, rate, bits));
}

Bytes extensibleFmtFields(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                          uint16_t validBits) {
  const Bytes guidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return join({fmtFields(0xFFFE, channels, rate, bits), le16(22), le16(validBits), le32(0),
               le16(subFormat), guidTail});
}

Bytes extensibleFmtChunk(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                         uint16_t validBits) {
  return chunk("fmt ", extensibleFmtFields(subFormat, channels, rate, bits, validBits));
}

Bytes samplerChunk(uint32_t periodNs, uint32_t note, uint32_t fraction, uint32_t first,
                   uint32_t last) {
  return chunk("smpl", join({le32(0), le32(0), le32(periodNs), le32(note), le32(fraction), le32(0),
                             le32(0), le32(1), le32(0), le32(0), le32(0), le32(first), le32(last),
                             le32(0), le32(0)}));
}

Bytes ewsFile(std::initializer_list<Bytes> chunks) {
  Bytes file = bytesOf("EPS WAVE");
  for (const Bytes& part : chunks) file.insert(file.end(), part.begin(), part.end());
  return file;
}

Bytes parmChunk(const std::vector<uint16_t>& words) {
  Bytes data;
  for (uint16_t word : words) {
    Bytes one = le16(word);
    data.insert(data.end(), one.begin(), one.end());
  }
  return chunk("PARM", 278, data);
}

std::vector<uint16_t> countingWords(uint16_t first) {
  std::vector<uint16_t> words(139);
  for (uint16_t k = 0; k < words.size(); ++k) words[k] = static_cast<uint16_t>(first + k);
  return words;
}

Bytes tapeFile(const std::vector<int32_t>& records) {
  return join({bytesOf("TAPE"), le32(static_cast<uint32_t>(4 * records.size())), le32s(records)});
}

std::string monoWav(const std::vector<int16_t>& samples, uint32_t rate) {
  return text(wavFile({fmtChunk(1, 1, rate, 16), chunk("data", le16s(samples))}));
}

std::optional<Bytes> readFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

bool writeFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

}  // namespace test_support
