// ExtendedReal: the few steps of the mix that are defined in the x87 extended format (a 64-bit
// mantissa, rounded to nearest, ties to even), computed exactly in integer arithmetic, so that a
// given source, options and seed make the same loop on every processor and system, whatever its
// long double is (the x87 format on x86, a 113-bit one on ARM64 Linux, plain double on macOS and
// Windows). The steps: a random fraction, the word / 65535, and its product with the buffer size;
// the gain quotients, full scale / an extreme, and the gain less the margin, each then rounded to
// single precision (so twice, as the extended format's arithmetic does).
#ifndef LOOPMIX_MIX_EXTENDED_REAL_H_
#define LOOPMIX_MIX_EXTENDED_REAL_H_

#include <cstdint>

// A number of 0 or more: mantissa * 2^exponent, the mantissa's top bit set (or 0 for zero).
struct ExtendedReal {
  uint64_t mantissa = 0;
  int exponent = 0;

  bool operator==(const ExtendedReal&) const = default;
};

// numerator / denominator (denominator above 0), rounded to 64 bits.
ExtendedReal extendedQuotient(uint32_t numerator, uint32_t denominator);

// randomOffset where size * word is a whole multiple of 65535: by the rounded steps.
uint32_t randomOffsetOfWhole(uint16_t word, uint32_t size);

// word / 65535, rounded to 64 bits: extendedQuotient(word, 65535) without a division, for the
// random fraction of every pass.
ExtendedReal wordFraction(uint16_t word);

// value * factor, rounded to 64 bits.
ExtendedReal extendedProduct(ExtendedReal value, uint32_t factor);

// minuend - subtrahend, rounded to 64 bits, for minuend > subtrahend > 0 whose exponents lie
// within 64 places of each other (a gain of at least 1 less a margin of 0.01).
ExtendedReal extendedDifference(float minuend, double subtrahend);

// The whole part, truncated toward zero; the value must be below 2^64.
uint64_t wholePart(ExtendedReal value);

// The whole part of size * (word / 65535), each step in extended precision as above: the random
// offset of a pass. Once per pass, so it takes the way without rounding where it may: the exact
// product is q + r / 65535, and when r is not 0 it lies at least 1 / 65535 from a whole number,
// far more than the two roundings can move it (below 2^-31 for a size below 2^32), so its whole
// part is q. Only a whole product (r = 0) needs the rounded steps, which may land just below it.
inline uint32_t randomOffset(uint16_t word, uint32_t size) {
  const uint64_t product = uint64_t{size} * word;
  const uint64_t whole = product / 65535;
  if (product - whole * 65535 != 0) return static_cast<uint32_t>(whole);
  return randomOffsetOfWhole(word, size);
}

// Rounded to single precision, to nearest, ties to even (the value must lie in float's normal
// range, or be 0).
float toSingle(ExtendedReal value);

#endif  // LOOPMIX_MIX_EXTENDED_REAL_H_
