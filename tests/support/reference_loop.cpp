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

// The pass start offsets in order.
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

}  // namespace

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

}  // namespace test_support
