// The AVX2 frame kernels of studio files: 24-bit PCM and single-precision floating point, mono and
// stereo. Built for every x86-64 processor with the compiler's target attribute, not -mavx2, so
// that the rest of the program runs on any of them; chosen only where the machine's vector units
// say so (platform/machine.h). Their byte shuffles put three stored bytes into a 32-bit lane in
// one step, which SSE2 needs several shifts for.
#include "formats/frame_decoders.h"
#include "formats/frame_format.h"
#include "platform/avx2_target.h"

#if LOOPMIX_AVX2_BUILT

#include <immintrin.h>

namespace {

// For each 32-bit lane k of a 16-byte row: a zero byte, then the three bytes of value k of the row,
// so that the lane holds the value times 256.
LOOPMIX_AVX2_INLINE __m256i valuesInLanes() {
  return _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,  //
                          -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
}

// The eight 24-bit values in the first 12 bytes at in and the first 12 at in + 12, sign-extended.
// Each row is read as 16 bytes.
LOOPMIX_AVX2_INLINE __m256i eightValues24(const uint8_t* in, __m256i lanes) {
  const __m256i rows = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
  return _mm256_srai_epi32(_mm256_shuffle_epi8(rows, lanes), 8);
}

// 24-bit values (or averages) to 16 bits: + 128 and down 8 bits with the sign, so halves go up.
LOOPMIX_AVX2_INLINE __m256i rounded24(__m256i values) {
  return _mm256_srai_epi32(_mm256_add_epi32(values, _mm256_set1_epi32(128)), 8);
}

// Sixteen samples in order from two vectors of eight 32-bit ones: packing with saturation (which
// holds 32768 at 32767) works within each half, so the halves' quarters are put back in order.
LOOPMIX_AVX2_INLINE void storeSixteen(int16_t* out, __m256i first, __m256i second) {
  const __m256i packed = _mm256_packs_epi32(first, second);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// Mono 24-bit, sixteen samples at a time; the last row read reaches 4 bytes past the 48 of a
// round, so two samples more must follow it.
LOOPMIX_AVX2 void decodeMono24(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m256i lanes = valuesInLanes();
  uint32_t i = 0;
  for (; i + 18 <= frameCount; i += 16, in += 48) {
    storeSixteen(out + i, rounded24(eightValues24(in, lanes)),
                 rounded24(eightValues24(in + 24, lanes)));
  }
  decodeSigned24<1>(in, frameCount - i, out + i);
}

// Eight stereo 24-bit frames averaged, in the order (0, 1, 4, 5 | 2, 3, 6, 7): the pairwise sums
// of two vectors of (L R L R | L R L R), halved toward zero.
LOOPMIX_AVX2_INLINE __m256i eightAverages24(const uint8_t* in, __m256i lanes) {
  const __m256i sums = _mm256_hadd_epi32(eightValues24(in, lanes), eightValues24(in + 24, lanes));
  return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_srli_epi32(sums, 31)), 1);
}

// Stereo 24-bit, sixteen frames at a time; the last row read reaches 4 bytes past the 96 of a
// round, so a frame more must follow it.
LOOPMIX_AVX2 void decodeStereo24(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m256i lanes = valuesInLanes();
  // The packed 16-bit pairs of frames (0 1, 4 5, 8 9, 12 13 | 2 3, 6 7, 10 11, 14 15) in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint32_t i = 0;
  for (; i + 17 <= frameCount; i += 16, in += 96) {
    const __m256i packed = _mm256_packs_epi32(rounded24(eightAverages24(in, lanes)),
                                              rounded24(eightAverages24(in + 48, lanes)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permutevar8x32_epi32(packed, order));
  }
  decodeSigned24<2>(in, frameCount - i, out + i);
}

// Values that are already 32768 times the mean, rounded to the nearest with halves upward and
// held within the range, as narrowedReal does: held first (which rounds the same at the ends),
// then the floor and a step up where a half or more is left, all exact. The singles come without
// NaNs; a NaN among the doubles (opposite infinities summed) becomes 0.
LOOPMIX_AVX2_INLINE __m256i roundedSingles(__m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
  const __m256 below = _mm256_floor_ps(v);
  const __m256 up =
      _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(v, below), _mm256_set1_ps(0.5f), _CMP_GE_OQ),
                    _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(below, up));
}

LOOPMIX_AVX2_INLINE __m128i roundedDoubles(__m256d v) {
  v = _mm256_andnot_pd(_mm256_cmp_pd(v, v, _CMP_UNORD_Q), v);
  v = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-32768.0)), _mm256_set1_pd(32767.0));
  const __m256d below = _mm256_floor_pd(v);
  const __m256d up = _mm256_and_pd(
      _mm256_cmp_pd(_mm256_sub_pd(v, below), _mm256_set1_pd(0.5), _CMP_GE_OQ), _mm256_set1_pd(1.0));
  return _mm256_cvttpd_epi32(_mm256_add_pd(below, up));
}

// Eight floats with their NaNs made 0.
LOOPMIX_AVX2_INLINE __m256 eightSingles(const uint8_t* in) {
  const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(in));
  return _mm256_andnot_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q), v);
}

// Mono single precision, sixteen samples at a time. A float times 32768 is exact in single
// precision (or overflows to an infinity, held as the double would be), and so is every step
// after it: the samples are those of the double-precision rule.
LOOPMIX_AVX2 void decodeMonoFloat32(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m256 scale = _mm256_set1_ps(32768.0f);
  uint32_t i = 0;
  for (; i + 16 <= frameCount; i += 16, in += 64) {
    storeSixteen(out + i, roundedSingles(_mm256_mul_ps(eightSingles(in), scale)),
                 roundedSingles(_mm256_mul_ps(eightSingles(in + 32), scale)));
  }
  decodeFloat32<1>(in, frameCount - i, out + i);
}

// Stereo single precision, eight frames at a time: each frame's two values summed in double
// precision, as the plain loop sums them, and the mean times 32768 taken as the sum times 16384,
// which is exact.
LOOPMIX_AVX2 void decodeStereoFloat32(const uint8_t* in, uint32_t frameCount, int16_t* out) {
  const __m256d scale = _mm256_set1_pd(16384.0);
  // The sums come as (0, 2 | 1, 3) of each four frames.
  const __m256i order = _mm256_setr_epi32(0, 2, 1, 3, 4, 6, 5, 7);
  uint32_t i = 0;
  for (; i + 8 <= frameCount; i += 8, in += 64) {
    const __m256 first = eightSingles(in);  // L0 R0 L1 R1 | L2 R2 L3 R3
    const __m256 second = eightSingles(in + 32);
    const __m256d sums0123 = _mm256_hadd_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(first)),
                                            _mm256_cvtps_pd(_mm256_extractf128_ps(first, 1)));
    const __m256d sums4567 = _mm256_hadd_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(second)),
                                            _mm256_cvtps_pd(_mm256_extractf128_ps(second, 1)));
    const __m256i values = _mm256_permutevar8x32_epi32(
        _mm256_set_m128i(roundedDoubles(_mm256_mul_pd(sums4567, scale)),
                         roundedDoubles(_mm256_mul_pd(sums0123, scale))),
        order);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + i),
        _mm_packs_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1)));
  }
  decodeFloat32<2>(in, frameCount - i, out + i);
}

}  // namespace

const FrameKernels* avx2FrameKernels() {
  // Stereo 16-bit frames are no faster here than with SSE2: the reading, not the decoding, sets
  // their pace.
  static const FrameKernels kernels = {sse2FrameKernels()->stereo16, decodeMono24, decodeStereo24,
                                       decodeMonoFloat32, decodeStereoFloat32};
  return &kernels;
}

#else

const FrameKernels* avx2FrameKernels() { return nullptr; }

#endif
