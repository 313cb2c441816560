#include "mix/extended_real.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// An unsigned 128-bit integer from two 64-bit words, with only what the rounding needs: it is
// built from the words so that every compiler gives the same results, with or without a native
// 128-bit type.
struct Wide {
  uint64_t high = 0;
  uint64_t low = 0;

  int width() const {
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
  }
  Wide shiftedLeft(int bits) const {
    if (bits == 0) return *this;
    if (bits >= 64) return Wide{low << (bits - 64), 0};
    return Wide{(high << bits) | (low >> (64 - bits)), low << bits};
  }
  Wide shiftedRight(int bits) const {
    if (bits == 0) return *this;
    if (bits >= 64) return Wide{0, high >> (bits - 64)};
    return Wide{high >> bits, (low >> bits) | (high << (64 - bits))};
  }
  // The bits below bit `bits`, compared with a half of that place: -1 below, 0 equal, 1 above.
  int compareWithHalf(int bits) const {
    Wide rest = shiftedLeft(128 - bits);  // the dropped bits, moved to the top
    const uint64_t top = uint64_t{1} << 63;
    if (rest.high != top) return rest.high > top ? 1 : -1;
    return rest.low != 0 ? 1 : 0;
  }
};

Wide subtract(Wide a, Wide b) {
  return Wide{a.high - b.high - (a.low < b.low ? 1u : 0u), a.low - b.low};
}

// value * 2^exponent, value's dropped bits below its last one nonzero when inexact, rounded to
// 64 bits. value is wider than 64 bits whenever it is inexact, so the dropped part decides alone.
ExtendedReal rounded(Wide value, int exponent, bool inexact) {
  int width = value.width();
  if (width == 0) return ExtendedReal{};
  if (width <= 64) {
    return ExtendedReal{value.low << (64 - width), exponent - (64 - width)};
  }
  int drop = width - 64;
  uint64_t mantissa = value.shiftedRight(drop).low;
  int half = value.compareWithHalf(drop);
  if (half > 0 || (half == 0 && (inexact || (mantissa & 1u) != 0))) {
    ++mantissa;
    if (mantissa == 0) {  // carried out of the top: 2^64
      mantissa = uint64_t{1} << 63;
      ++drop;
    }
  }
  return ExtendedReal{mantissa, exponent + drop};
}

// An exact float or double as an integer times a power of two.
template <typename Real>
void split(Real value, uint64_t* integer, int* exponent) {
  int binaryExponent = 0;
  Real fraction = std::frexp(value, &binaryExponent);  // in [0.5, 1)
  constexpr int digits = std::numeric_limits<Real>::digits;
  *integer = static_cast<uint64_t>(std::ldexp(fraction, digits));
  *exponent = binaryExponent - digits;
}

}  // namespace

ExtendedReal extendedQuotient(uint32_t numerator, uint32_t denominator) {
  // numerator * 2^96 / denominator by long division in 32-bit digits: the quotient has more than
  // 64 bits (at least 2^64), so its remainder only says whether anything is left below.
  uint64_t digits[4] = {numerator, 0, 0, 0};
  uint64_t remainder = 0;
  uint64_t quotient[4];
  for (int i = 0; i < 4; ++i) {
    uint64_t current = (remainder << 32) | digits[i];
    quotient[i] = current / denominator;
    remainder = current % denominator;
  }
  Wide value{(quotient[0] << 32) | quotient[1], (quotient[2] << 32) | quotient[3]};
  return rounded(value, -96, remainder != 0);
}

ExtendedReal wordFraction(uint16_t word) {
  if (word == 0) return ExtendedReal{};
  if (word == 0xFFFF) return ExtendedReal{uint64_t{1} << 63, -63};
  // 1 / 65535 = 2^-16 + 2^-32 + ..., so word / 65535 in binary is word's 16 bits repeated for
  // ever. The mantissa is the 64 of them from the word's first one bit on, and the bit after
  // them rounds it: ones follow without end, so a one there is more than a half, never a tie
  // (and the mantissa cannot be all ones, which only 0xFFFF repeats).
  int skip = std::countl_zero(word);  // 0 to 15 zeros before the first one
  uint64_t repeated = uint64_t{word} * 0x0001000100010001u;
  uint64_t mantissa = (repeated << skip) | (uint64_t{word} >> (16 - skip));
  mantissa += (uint64_t{word} >> (15 - skip)) & 1u;
  return ExtendedReal{mantissa, -(64 + skip)};
}

ExtendedReal extendedProduct(ExtendedReal value, uint32_t factor) {
  // Once per random pass, so done on 64-bit words alone: the product has at most 96 bits, the
  // part above 64 of them (high) at most 32, and then at most 32 bits are dropped.
  uint64_t lowPart = (value.mantissa & 0xFFFFFFFFu) * factor;
  uint64_t highPart = (value.mantissa >> 32) * factor;
  uint64_t low = lowPart + (highPart << 32);
  uint64_t high = (highPart >> 32) + (low < lowPart ? 1u : 0u);
  if (high == 0) return rounded(Wide{0, low}, value.exponent, false);
  int drop = 64 - std::countl_zero(high);  // 1 to 32
  uint64_t mantissa = (high << (64 - drop)) | (low >> drop);
  uint64_t rest = low & ((uint64_t{1} << drop) - 1);
  uint64_t half = uint64_t{1} << (drop - 1);
  // Without a branch: whether it rounds up is as good as random from pass to pass.
  bool up = (rest > half) | ((rest == half) & ((mantissa & 1u) != 0));
  mantissa += up ? 1u : 0u;
  if (mantissa == 0) {  // carried out of the top: 2^64
    mantissa = uint64_t{1} << 63;
    ++drop;
  }
  return ExtendedReal{mantissa, value.exponent + drop};
}

ExtendedReal extendedDifference(float minuend, double subtrahend) {
  uint64_t a = 0;
  uint64_t b = 0;
  int aExponent = 0;
  int bExponent = 0;
  split(minuend, &a, &aExponent);
  split(subtrahend, &b, &bExponent);
  int exponent = aExponent < bExponent ? aExponent : bExponent;
  Wide difference = subtract(Wide{0, a}.shiftedLeft(aExponent - exponent),
                             Wide{0, b}.shiftedLeft(bExponent - exponent));
  return rounded(difference, exponent, false);
}

uint64_t wholePart(ExtendedReal value) {
  if (value.exponent >= 0) return value.mantissa << value.exponent;
  if (value.exponent <= -64) return 0;
  return value.mantissa >> -value.exponent;
}

uint32_t randomOffsetOfWhole(uint16_t word, uint32_t size) {
  return static_cast<uint32_t>(wholePart(extendedProduct(wordFraction(word), size)));
}

float toSingle(ExtendedReal value) {
  if (value.mantissa == 0) return 0.0f;
  // The top 24 bits, rounded by the 40 below them; a carry out of the top gives 2^24, which a
  // float holds exactly.
  uint64_t single = value.mantissa >> 40;
  uint64_t rest = value.mantissa & ((uint64_t{1} << 40) - 1);
  const uint64_t half = uint64_t{1} << 39;
  if (rest > half || (rest == half && (single & 1u) != 0)) ++single;
  return std::ldexp(static_cast<float>(single), value.exponent + 40);
}
