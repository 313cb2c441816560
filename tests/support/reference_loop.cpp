#include "support/reference_loop.h"

#include <cmath>
#include <cstdlib>

namespace test_support {
namespace {

// The random offsets: a 15-bit LCG fills a table of 250 words, then each word is the
// exclusive-or of the words 250 and 147 before it.
class ReferenceRandom {
 public:
  explicit ReferenceRandom(uint16_t seed) : state_(seed) {
    for (int j = 0; j < 250; ++j) words_.push_back(static_cast<uint16_t>(lcg()));
    for (int j = 0; j < 250; ++j) {
      if (lcg() > 16384) words_[j] |= 0x8000;
    }
    for (int j = 0; j < 16; ++j) {
      int k = 11 * j + 3;
      words_[k] = static_cast<uint16_t>((words_[k] & (0xFFFF >> j)) | (0x8000 >> j));
    }
  }

  uint16_t next() {
    size_t n = words_.size();
    uint16_t word = static_cast<uint16_t>(words_[n - 250] ^ words_[n - 147]);
    words_.push_back(word);
    return word;
  }

 private:
  uint32_t lcg() {
    state_ = state_ * 22695477u + 1u;
    return (state_ >> 16) & 0x7FFF;
  }

  uint32_t state_;
  std::vector<uint16_t> words_;
};

void putLittleEndian(std::string& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// The four words of a sample address: the byte offset 2 * index in 24 bits, its three bytes from
// the most significant one down, each in the high byte of a word, then a zero word.
void putAddress(std::vector<uint16_t>& words, size_t first, uint32_t index) {
  uint32_t offset = (2 * index) & 0xFFFFFF;
  words[first] = static_cast<uint16_t>((offset >> 16) << 8);
  words[first + 1] = static_cast<uint16_t>(((offset >> 8) & 0xFF) << 8);
  words[first + 2] = static_cast<uint16_t>((offset & 0xFF) << 8);
  words[first + 3] = 0;
}

}  // namespace

std::vector<uint32_t> referenceOffsets(const LoopSettings& s) {
  std::vector<uint32_t> offsets;
  ReferenceRandom random(static_cast<uint16_t>(s.clockSeconds % 65536));
  for (uint32_t pass = 1; pass <= s.passes; ++pass) {
    uint64_t offset;
    if (s.random) {
      long double fraction = random.next() / 65535.0L;
      offset = static_cast<uint64_t>(fraction * s.size);
    } else {
      offset = static_cast<uint32_t>((pass - 1) * s.size) / s.passes;  // wraps in 32 bits
    }
    offsets.push_back(offset < s.size ? static_cast<uint32_t>(offset) : 0);
  }
  return offsets;
}

std::vector<int32_t> referenceCells(const std::vector<int16_t>& source, const LoopSettings& s) {
  std::vector<int64_t> sums(s.size, 0);
  std::vector<uint32_t> offsets = referenceOffsets(s);
  for (uint32_t pass = 0; pass < s.passes; ++pass) {
    int64_t sign = s.alternate && pass % 2 == 1 ? -1 : 1;
    for (size_t i = 0; i < source.size(); ++i)
      sums[(offsets[pass] + i) % s.size] += sign * source[i];
  }
  // The cells hold the sums modulo 2^32.
  std::vector<int64_t> cells(s.size);
  for (uint32_t i = 0; i < s.size; ++i) {
    int64_t wrapped = ((sums[i] % 4294967296LL) + 4294967296LL) % 4294967296LL;
    cells[i] = wrapped >= 2147483648LL ? wrapped - 4294967296LL : wrapped;
  }
  int64_t maximum = cells[0];
  int64_t minimum = cells[0];
  for (int64_t c : cells) {
    if (c > maximum) maximum = c;
    if (c < minimum) minimum = c;
  }
  // Each side of zero that has an extreme offers a gain that brings it to full scale; the
  // smaller one wins, less a margin of 0.01, in single precision.
  bool scale = maximum > 0 || minimum < 0;
  float gain = 0;
  if (maximum > 0) gain = static_cast<float>(2147483647.0L / maximum);
  if (minimum < 0) {
    float other = static_cast<float>(2147483647.0L / -minimum);
    if (maximum <= 0 || other <= gain) gain = other;
  }
  gain = static_cast<float>(static_cast<long double>(gain) - static_cast<long double>(0.01));
  std::vector<int32_t> scaled(s.size);
  for (uint32_t i = 0; i < s.size; ++i) {
    int64_t value =
        scale ? static_cast<int64_t>(static_cast<long double>(cells[i]) * gain) : cells[i];
    if (value > 2147483647) value = 2147483647;
    if (value < -2147483647) value = -2147483647;
    scaled[i] = static_cast<int32_t>(value);
  }
  // The loop begins at the first zero, else at the first cell of smallest magnitude.
  uint32_t start = 0;
  for (uint32_t i = 0; i < s.size; ++i) {
    if (scaled[i] == 0) {
      start = i;
      break;
    }
    if (std::llabs(scaled[i]) < std::llabs(scaled[start])) start = i;
  }
  std::vector<int32_t> turned;
  for (uint32_t k = 0; k < s.size; ++k) turned.push_back(scaled[(start + k) % s.size]);
  return turned;
}

std::vector<int16_t> referenceLoop(const std::vector<int16_t>& source, const LoopSettings& s) {
  std::vector<int16_t> loop;
  for (int32_t cell : referenceCells(source, s)) {
    loop.push_back(static_cast<int16_t>(std::floor(cell / 65536.0)));
  }
  loop.push_back(loop[0]);
  return loop;
}

std::string referenceWav(const std::vector<int16_t>& samples, uint32_t sampleRate) {
  std::string bytes;
  auto put = [&bytes](uint32_t value, int count) { putLittleEndian(bytes, value, count); };
  uint32_t dataBytes = static_cast<uint32_t>(2 * samples.size());
  bytes += "RIFF";
  put(36 + dataBytes, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(sampleRate, 4);
  put(2 * sampleRate, 4);
  put(2, 2);
  put(16, 2);
  bytes += "data";
  put(dataBytes, 4);
  for (int16_t sample : samples) put(static_cast<uint16_t>(sample), 2);
  return bytes;
}

std::vector<uint16_t> loopParameters(std::vector<uint16_t> words, const std::string& name,
                                     uint32_t sampleCount) {
  for (size_t k = 0; k < 12; ++k) {
    unsigned char c = k < name.size() ? static_cast<unsigned char>(name[k]) : ' ';
    words[k] = static_cast<uint16_t>(c << 8);
  }
  words[114] = 0x0200;                      // loop mode: the loop is defined
  putAddress(words, 115, 0);                // sample start
  putAddress(words, 119, sampleCount - 1);  // sample end
  putAddress(words, 123, 0);                // loop start
  putAddress(words, 127, sampleCount - 1);  // loop end
  return words;
}

std::string referenceEws(const std::vector<uint16_t>& words, const std::vector<int16_t>& samples) {
  std::string bytes = "EPS WAVEPARM";
  putLittleEndian(bytes, 278, 4);
  for (uint16_t word : words) putLittleEndian(bytes, word, 2);
  bytes += "BODY";
  putLittleEndian(bytes, static_cast<uint32_t>(2 * samples.size()), 4);
  for (int16_t sample : samples) putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
  return bytes;
}

std::string referenceTape(const std::vector<int32_t>& cells) {
  std::string bytes = "TAPE";
  putLittleEndian(bytes, static_cast<uint32_t>(4 * cells.size()), 4);
  for (int32_t cell : cells) putLittleEndian(bytes, static_cast<uint32_t>(cell), 4);
  return bytes;
}

}  // namespace test_support
