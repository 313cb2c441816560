#include "support/reference_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace test_support {
namespace {

// The few steps that the loop defines in the x87 extended format (a 64-bit mantissa, rounded to
// nearest, ties to even), done here in plain 128-bit integers, so that the reference is the same
// on every processor whatever its long double is, and owes nothing to the program's own way.
__extension__ typedef unsigned __int128 Wide;

struct Extended {
  uint64_t mantissa;  // 64 bits, the top one set (or 0)
  int exponent;       // value = mantissa * 2^exponent
};

// value * 2^exponent rounded to 64 bits; inexact: something nonzero lies below value's last bit
// (value then has more than 64 bits).
Extended toExtended(Wide value, int exponent, bool inexact) {
  if (value == 0) return {0, 0};
  while (value < (Wide{1} << 63)) {  // exact: only zeros come in
    value <<= 1;
    --exponent;
  }
  int dropped = 0;
  Wide rest = 0;
  while (value >= (Wide{1} << 64)) {
    rest |= (value & 1) << dropped;
    value >>= 1;
    ++dropped;
  }
  Wide half = dropped == 0 ? 0 : Wide{1} << (dropped - 1);
  bool up = dropped > 0 && (rest > half || (rest == half && (inexact || (value & 1) != 0)));
  if (up && ++value == (Wide{1} << 64)) {
    value >>= 1;
    ++dropped;
  }
  return {static_cast<uint64_t>(value), exponent + dropped};
}

// numerator / denominator, both below 2^32: scaled by 2^96, the quotient has more than 64 bits, so
// the rounding sees past the ones it keeps.
Extended quotient(uint32_t numerator, uint32_t denominator) {
  Wide scaled = Wide{numerator} << 96;
  return toExtended(scaled / denominator, -96, scaled % denominator != 0);
}

Extended product(Extended a, uint64_t factor) {
  return toExtended(Wide{a.mantissa} * factor, a.exponent, false);
}

uint64_t whole(Extended a) {
  if (a.exponent >= 0) return a.mantissa << a.exponent;
  return a.exponent <= -64 ? 0 : a.mantissa >> -a.exponent;
}

// A float or a double as an integer times a power of two, exactly.
template <typename Real>
Extended exact(Real value) {
  int exponent = 0;
  Real fraction = std::frexp(value, &exponent);
  constexpr int digits = std::numeric_limits<Real>::digits;
  return {static_cast<uint64_t>(std::ldexp(fraction, digits)), exponent - digits};
}

// a - b for a > b > 0, rounded to 64 bits.
Extended difference(Extended a, Extended b) {
  int exponent = std::min(a.exponent, b.exponent);
  Wide wa = Wide{a.mantissa} << (a.exponent - exponent);
  Wide wb = Wide{b.mantissa} << (b.exponent - exponent);
  return toExtended(wa - wb, exponent, false);
}

// Rounded to single precision, ties to even.
float single(Extended a) {
  if (a.mantissa == 0) return 0.0f;
  uint64_t top = a.mantissa >> 40;
  uint64_t rest = a.mantissa & ((uint64_t{1} << 40) - 1);
  if (rest > (uint64_t{1} << 39) || (rest == (uint64_t{1} << 39) && (top & 1) != 0)) ++top;
  return std::ldexp(static_cast<float>(top), a.exponent + 40);
}

// cell * gain, truncated toward zero: exact in 64 bits (a 32-bit cell times 24 bits).
int64_t scaledCell(int64_t cell, float gain) {
  Extended g = exact(gain);
  int64_t product = cell * static_cast<int64_t>(g.mantissa);
  if (g.exponent >= 0) return product * (int64_t{1} << g.exponent);
  int64_t magnitude = (product < 0 ? -product : product) >> -g.exponent;
  return product < 0 ? -magnitude : magnitude;
}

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
      offset = whole(product(quotient(random.next(), 65535), s.size));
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
  if (maximum > 0) gain = single(quotient(2147483647, static_cast<uint32_t>(maximum)));
  if (minimum < 0) {
    float other = single(quotient(2147483647, static_cast<uint32_t>(-minimum)));
    if (maximum <= 0 || other <= gain) gain = other;
  }
  gain = single(difference(exact(gain), exact(0.01)));
  std::vector<int32_t> scaled(s.size);
  for (uint32_t i = 0; i < s.size; ++i) {
    int64_t value = scale ? scaledCell(cells[i], gain) : cells[i];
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
