#include "formats/frame_format.h"

#include <bit>
#include <cstring>

#include "formats/frame_decoders.h"
#include "formats/little_endian.h"

namespace {

const FrameKernels PORTABLE_KERNELS = {decodeSigned16<2>};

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

const FrameKernels& portableFrameKernels() { return PORTABLE_KERNELS; }

const FrameKernels& frameKernels(platform::VectorUnits vectors) {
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
          if (frameCount > 0) std::memcpy(out, in, uint64_t{frameCount} * sizeof(int16_t));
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
    case SampleEncoding::ACCUMULATOR_32:
      // The upper half of a little-endian 32-bit value is its bytes 2 and 3.
      for (uint32_t i = 0; i < frameCount; ++i, in += 4)
        out[i] = static_cast<int16_t>(signed16(in + 2));
      return;
  }
}
