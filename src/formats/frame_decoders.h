// The plain decoding loops of frame_format.cpp, shared with its vector kernels (which finish the
// frames left after their whole vectors with them).
#ifndef LOOPMIX_FORMATS_FRAME_DECODERS_H_
#define LOOPMIX_FORMATS_FRAME_DECODERS_H_

#include <cstdint>
#include <cstring>

#include "formats/little_endian.h"

inline int32_t signed16(const uint8_t* in) { return static_cast<int16_t>(decodeLE16(in)); }

inline int32_t signed24(const uint8_t* in) {
  // The three bytes in the top of 32 bits, shifted down with their sign.
  return static_cast<int32_t>((uint32_t{in[0]} << 8) | (uint32_t{in[1]} << 16) |
                              (uint32_t{in[2]} << 24)) >>
         8;
}

inline int32_t signed32(const uint8_t* in) { return static_cast<int32_t>(decodeLE32(in)); }

// IEEE values stored little-endian; a NaN counts as 0.
inline double real32(const uint8_t* in) {
  const uint32_t bits = decodeLE32(in);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value == value ? double{value} : 0.0;
}

inline double real64(const uint8_t* in) {
  const uint64_t bits = uint64_t{decodeLE32(in)} | (uint64_t{decodeLE32(in + 4)} << 32);
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value == value ? value : 0.0;
}

// A value of 16 + shift bits brought to 16: divided by 2^shift and rounded to the nearest, halves
// upward (the arithmetic shift rounds down), held within -32768..32767.
template <typename Value>
int16_t narrowed(Value value, int shift) {
  const Value rounded = (value + (Value{1} << (shift - 1))) >> shift;
  return static_cast<int16_t>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
}

// A mean of floating-point values, 1.0 the full scale, brought to 16 bits: times 32768, rounded to
// the nearest with halves upward, held within -32768..32767; infinities go to the nearer end, and
// a NaN (an infinity of each sign in one frame) gives 0. The rounding is floor(v) and the step up
// when v - floor(v) is a half or more, both exact, where floor(v + 1/2) would round the sum first
// (0.49999999999999994 + 1/2 is 1 in double precision).
inline int16_t narrowedReal(double mean) {
  const double v = mean * 32768.0;
  if (!(v == v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  const int32_t toward = static_cast<int32_t>(v);  // toward zero
  const int32_t below = toward - (static_cast<double>(toward) > v ? 1 : 0);
  return static_cast<int16_t>(below + (v - below >= 0.5 ? 1 : 0));
}

// The averages for a channel count known when compiling: mono and stereo, nearly every file,
// become loops without a division instruction that the compiler can turn into vector code.
template <uint32_t CHANNELS>
void decodeUnsigned8(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  for (uint32_t i = 0; i < frameCount; ++i, in += CHANNELS) {
    int32_t sum = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) sum += int32_t{in[c]} - 128;
    out[i] = static_cast<int16_t>(sum / static_cast<int32_t>(CHANNELS) * 256);
  }
}

template <uint32_t CHANNELS>
void decodeSigned16(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  for (uint32_t i = 0; i < frameCount; ++i, in += 2 * CHANNELS) {
    int32_t sum = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) sum += signed16(in + 2 * c);
    out[i] = static_cast<int16_t>(sum / static_cast<int32_t>(CHANNELS));
  }
}

// Two 24-bit values sum within 32 bits.
template <uint32_t CHANNELS>
void decodeSigned24(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  static_assert(CHANNELS <= 2);
  for (uint32_t i = 0; i < frameCount; ++i, in += 3 * CHANNELS) {
    int32_t sum = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) sum += signed24(in + 3 * c);
    out[i] = narrowed(sum / static_cast<int32_t>(CHANNELS), 8);
  }
}

template <uint32_t CHANNELS>
void decodeSigned32(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  for (uint32_t i = 0; i < frameCount; ++i, in += 4 * CHANNELS) {
    int64_t sum = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) sum += signed32(in + 4 * c);
    out[i] = narrowed(sum / static_cast<int64_t>(CHANNELS), 16);
  }
}

template <uint32_t CHANNELS>
void decodeFloat32(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  for (uint32_t i = 0; i < frameCount; ++i, in += 4 * CHANNELS) {
    double sum = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) sum += real32(in + 4 * c);
    out[i] = narrowedReal(sum / CHANNELS);
  }
}

template <uint32_t CHANNELS>
void decodeFloat64(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  for (uint32_t i = 0; i < frameCount; ++i, in += 8 * CHANNELS) {
    double sum = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) sum += real64(in + 8 * c);
    out[i] = narrowedReal(sum / CHANNELS);
  }
}

#endif  // LOOPMIX_FORMATS_FRAME_DECODERS_H_
