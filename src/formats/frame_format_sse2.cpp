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

const FrameKernels SSE2_KERNELS = {decodeStereo16, decodeSigned24<1>, decodeSigned24<2>,
                                   decodeFloat32<1>, decodeFloat32<2>};

}  // namespace

const FrameKernels* sse2FrameKernels() { return &SSE2_KERNELS; }

#else

const FrameKernels* sse2FrameKernels() { return nullptr; }

#endif
