#include "formats/frame_format.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "formats/frame_decoders.h"
#include "formats/little_endian.h"

namespace {

const FrameKernels PORTABLE_KERNELS = {decodeSigned16<2>, decodeSigned24<1>, decodeSigned24<2>,
                                       decodeFloat32<1>, decodeFloat32<2>};

// Frames of any channel count: the sum of the values in 64 bits, or in double precision, in the
// order of the channels.
template <typename Value, Value (*VALUE)(const uint8_t*), uint32_t BYTES>
void decodeWide(const uint8_t* in, uint32_t channels, uint32_t frameCount, int16_t* out) {
  for (uint32_t i = 0; i < frameCount; ++i) {
    Value sum = 0;
    for (uint32_t c = 0; c < channels; ++c, in += BYTES) sum += VALUE(in);
    if constexpr (std::is_floating_point_v<Value>) {
      out[i] = narrowedReal(sum / channels);
    } else {
      out[i] = narrowed(sum / static_cast<Value>(channels), 8 * BYTES - 16);
    }
  }
}

int64_t wide24(const uint8_t* in) { return signed24(in); }
int64_t wide32(const uint8_t* in) { return signed32(in); }

}  // namespace

uint32_t FrameFormat::frameBytes() const {
  switch (encoding) {
    case SampleEncoding::UNSIGNED_8:
      return channels;
    case SampleEncoding::SIGNED_16:
      return 2u * channels;
    case SampleEncoding::SIGNED_24:
      return 3u * channels;
    case SampleEncoding::SIGNED_32:
    case SampleEncoding::FLOAT_32:
      return 4u * channels;
    case SampleEncoding::FLOAT_64:
      return 8u * channels;
    case SampleEncoding::ACCUMULATOR_32:
      break;
  }
  return 4u;
}

const FrameKernels& portableFrameKernels() { return PORTABLE_KERNELS; }

const FrameKernels& frameKernels(platform::VectorUnits vectors) {
  const FrameKernels* avx2 = avx2FrameKernels();
  if (vectors.avx2 && avx2 != nullptr) return *avx2;
  const FrameKernels* sse2 = sse2FrameKernels();
  return vectors.sse2 && sse2 != nullptr ? *sse2 : PORTABLE_KERNELS;
}

void decodeFrames(const FrameFormat& format, const uint8_t* in, uint32_t frameCount, int16_t* out,
                  const FrameKernels& kernels) {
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
          if (frameCount > 0) std::memcpy(out, in, size_t{frameCount} * sizeof(int16_t));
          return;
        }
        return decodeSigned16<1>(in, frameCount, out);
      }
      if (channels == 2) return kernels.stereo16(in, frameCount, out);
      for (uint32_t i = 0; i < frameCount; ++i) {
        int32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c, in += 2) sum += signed16(in);
        out[i] = static_cast<int16_t>(sum / static_cast<int32_t>(channels));
      }
      return;
    case SampleEncoding::SIGNED_24:
      if (channels == 1) return kernels.mono24(in, frameCount, out);
      if (channels == 2) return kernels.stereo24(in, frameCount, out);
      return decodeWide<int64_t, wide24, 3>(in, channels, frameCount, out);
    case SampleEncoding::SIGNED_32:
      if (channels == 1) return decodeSigned32<1>(in, frameCount, out);
      if (channels == 2) return decodeSigned32<2>(in, frameCount, out);
      return decodeWide<int64_t, wide32, 4>(in, channels, frameCount, out);
    case SampleEncoding::FLOAT_32:
      if (channels == 1) return kernels.monoFloat32(in, frameCount, out);
      if (channels == 2) return kernels.stereoFloat32(in, frameCount, out);
      return decodeWide<double, real32, 4>(in, channels, frameCount, out);
    case SampleEncoding::FLOAT_64:
      if (channels == 1) return decodeFloat64<1>(in, frameCount, out);
      if (channels == 2) return decodeFloat64<2>(in, frameCount, out);
      return decodeWide<double, real64, 8>(in, channels, frameCount, out);
    case SampleEncoding::ACCUMULATOR_32:
      // The upper half of a little-endian 32-bit value is its bytes 2 and 3.
      for (uint32_t i = 0; i < frameCount; ++i, in += 4)
        out[i] = static_cast<int16_t>(signed16(in + 2));
      return;
  }
}
