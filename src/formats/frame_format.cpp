#include "formats/frame_format.h"

#include <bit>
#include <cstring>

#include "formats/little_endian.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

int32_t signed16(const uint8_t* in) { return static_cast<int16_t>(decodeLE16(in)); }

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

#if defined(__x86_64__)
// Stereo 16-bit, eight frames at a time (SSE2, which every x86-64 processor has): each pair of
// channels summed to 32 bits, halved toward zero as the division does, and packed back.
void decodeStereo16(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m128i ones = _mm_set1_epi16(1);
  uint32_t i = 0;
  for (; i + 8 <= frameCount; i += 8, in += 32) {
    __m128i low = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), ones);
    __m128i high = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), ones);
    low = _mm_srai_epi32(_mm_add_epi32(low, _mm_srli_epi32(low, 31)), 1);
    high = _mm_srai_epi32(_mm_add_epi32(high, _mm_srli_epi32(high, 31)), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
  }
  decodeSigned16<2>(in, frameCount - i, out + i);
}
#endif

}  // namespace

uint32_t FrameFormat::frameBytes() const {
  switch (encoding) {
    case SampleEncoding::UNSIGNED_8:
      return channels;
    case SampleEncoding::SIGNED_16:
      return 2u * channels;
    case SampleEncoding::ACCUMULATOR_32:
      break;
  }
  return 4u;
}

void decodeFrames(const FrameFormat& format, const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const uint32_t channels = format.channels;
  switch (format.encoding) {
    case SampleEncoding::UNSIGNED_8:
      if (channels == 1) return decodeUnsigned8<1>(in, frameCount, out);
      if (channels == 2) return decodeUnsigned8<2>(in, frameCount, out);
      for (uint32_t i = 0; i < frameCount; ++i) {
        int32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) sum += int32_t{*in++} - 128;
        out[i] = static_cast<int16_t>(sum / static_cast<int32_t>(channels) * 256);
      }
      return;
    case SampleEncoding::SIGNED_16:
      if (channels == 1) {
        if constexpr (std::endian::native == std::endian::little) {
          // The stored values are the machine's own.
          if (frameCount > 0) std::memcpy(out, in, uint64_t{frameCount} * sizeof(int16_t));
          return;
        }
        return decodeSigned16<1>(in, frameCount, out);
      }
#if defined(__x86_64__)
      if (channels == 2) return decodeStereo16(in, frameCount, out);
#else
      if (channels == 2) return decodeSigned16<2>(in, frameCount, out);
#endif
      for (uint32_t i = 0; i < frameCount; ++i) {
        int32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c, in += 2) sum += signed16(in);
        out[i] = static_cast<int16_t>(sum / static_cast<int32_t>(channels));
      }
      return;
    case SampleEncoding::ACCUMULATOR_32:
      // The upper half of a little-endian 32-bit value is its bytes 2 and 3.
      for (uint32_t i = 0; i < frameCount; ++i, in += 4)
        out[i] = static_cast<int16_t>(signed16(in + 2));
      return;
  }
}
