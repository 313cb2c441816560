// The SSE2 frame kernels, which every x86-64 processor runs.
#include "formats/frame_decoders.h"
#include "formats/frame_format.h"

#if defined(__x86_64__)

#include <emmintrin.h>

namespace {

// Stereo 16-bit, eight frames at a time: each pair of channels summed to 32 bits, halved toward
// zero as the division does, and packed back.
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

// The four 24-bit values in the first 12 of the 16 bytes at in, each sign-extended to 32 bits: the
// bytes of value k moved to the bottom of lane k, then up by 8 bits and back down with the sign.
inline __m128i fourValues24(const uint8_t* in) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i first = _mm_unpacklo_epi32(bytes, _mm_srli_si128(bytes, 3));
  const __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(bytes, 6), _mm_srli_si128(bytes, 9));
  return _mm_srai_epi32(_mm_slli_epi32(_mm_unpacklo_epi64(first, second), 8), 8);
}

// 24-bit values (or their averages) to 16 bits: + 128, down 8 bits with the sign (halves go up),
// and packed with saturation, which holds 32768 at 32767.
inline __m128i narrowed24(__m128i low, __m128i high) {
  const __m128i half = _mm_set1_epi32(128);
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, half), 8),
                         _mm_srai_epi32(_mm_add_epi32(high, half), 8));
}

// Mono 24-bit, eight samples at a time. Each load takes 16 bytes for 12, so the last frames, whose
// load would reach past the data, go to the plain loop.
void decodeMono24(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  uint32_t i = 0;
  for (; i + 10 <= frameCount; i += 8, in += 24) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     narrowed24(fourValues24(in), fourValues24(in + 12)));
  }
  decodeSigned24<1>(in, frameCount - i, out + i);
}

// The averages of four stereo 24-bit frames: the left and the right values gathered into lanes of
// their own, summed, and halved toward zero.
inline __m128i fourAverages24(const uint8_t* in) {
  // (L0, L1, R0, R1) and (L2, L3, R2, R3).
  const __m128i first = _mm_shuffle_epi32(fourValues24(in), _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i second = _mm_shuffle_epi32(fourValues24(in + 12), _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i sums =
      _mm_add_epi32(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
  return _mm_srai_epi32(_mm_add_epi32(sums, _mm_srli_epi32(sums, 31)), 1);
}

// Stereo 24-bit, eight frames at a time; the loads of the last group reach 4 bytes past its 48,
// so a frame more must follow.
void decodeStereo24(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  uint32_t i = 0;
  for (; i + 9 <= frameCount; i += 8, in += 48) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     narrowed24(fourAverages24(in), fourAverages24(in + 24)));
  }
  decodeSigned24<2>(in, frameCount - i, out + i);
}

// Four values, each already a multiple of 2^-15 of full scale times 32768 exactly, rounded to the
// nearest with halves upward and held within the range; NaN lanes were made 0 before. The steps
// are narrowedReal's: held first (which rounds the same at the ends), truncated, stepped down to
// the floor where truncation went up, and up again where a half or more was left, all exact.
inline __m128i roundedSingles(__m128 v) {
  v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
  __m128i below = _mm_cvttps_epi32(v);
  below = _mm_add_epi32(below, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(below), v)));
  const __m128 rest = _mm_sub_ps(v, _mm_cvtepi32_ps(below));
  return _mm_sub_epi32(below, _mm_castps_si128(_mm_cmpge_ps(rest, _mm_set1_ps(0.5f))));
}

// Four floats with their NaNs made 0.
inline __m128 fourSingles(const uint8_t* in) {
  const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(in));
  return _mm_andnot_ps(_mm_cmpunord_ps(v, v), v);
}

// Mono single precision, eight samples at a time. A float times 32768 is exact in single precision
// (or overflows to an infinity, held as the double would be), and so is every step after it: the
// samples are those of the double-precision rule.
void decodeMonoFloat32(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m128 scale = _mm_set1_ps(32768.0f);
  uint32_t i = 0;
  for (; i + 8 <= frameCount; i += 8, in += 32) {
    const __m128i low = roundedSingles(_mm_mul_ps(fourSingles(in), scale));
    const __m128i high = roundedSingles(_mm_mul_ps(fourSingles(in + 16), scale));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
  }
  decodeFloat32<1>(in, frameCount - i, out + i);
}

// Two values in double precision rounded as roundedSingles does, into the low two 32-bit lanes;
// a NaN (opposite infinities summed) is made 0 first.
inline __m128i roundedDoubles(__m128d v) {
  v = _mm_andnot_pd(_mm_cmpunord_pd(v, v), v);
  v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0));
  __m128i below = _mm_cvttpd_epi32(v);
  const __m128d truncated = _mm_cvtepi32_pd(below);
  // The comparisons give 64-bit masks; their even 32-bit halves belong to the two lanes.
  const __m128i down =
      _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(truncated, v)), _MM_SHUFFLE(3, 3, 2, 0));
  below = _mm_add_epi32(below, down);
  const __m128d rest = _mm_sub_pd(v, _mm_cvtepi32_pd(below));
  const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(rest, _mm_set1_pd(0.5))),
                                       _MM_SHUFFLE(3, 3, 2, 0));
  return _mm_sub_epi32(below, up);
}

// Stereo single precision, four frames at a time: the two values of a frame summed in double
// precision (so that the sum is the plain loop's), the mean times 32768 taken as the sum times
// 16384, which is exact.
void decodeStereoFloat32(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m128d scale = _mm_set1_pd(16384.0);
  uint32_t i = 0;
  for (; i + 4 <= frameCount; i += 4, in += 32) {
    const __m128 first = fourSingles(in);        // L0 R0 L1 R1
    const __m128 second = fourSingles(in + 16);  // L2 R2 L3 R3
    const __m128 lefts = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 rights = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128d low = _mm_add_pd(_mm_cvtps_pd(lefts), _mm_cvtps_pd(rights));
    const __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(lefts, lefts)),
                                    _mm_cvtps_pd(_mm_movehl_ps(rights, rights)));
    const __m128i values = _mm_unpacklo_epi64(roundedDoubles(_mm_mul_pd(low, scale)),
                                              roundedDoubles(_mm_mul_pd(high, scale)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(values, values));
  }
  decodeFloat32<2>(in, frameCount - i, out + i);
}

const FrameKernels SSE2_KERNELS = {decodeStereo16, decodeMono24, decodeStereo24, decodeMonoFloat32,
                                   decodeStereoFloat32};

}  // namespace

const FrameKernels* sse2FrameKernels() { return &SSE2_KERNELS; }

#else

const FrameKernels* sse2FrameKernels() { return nullptr; }

#endif
