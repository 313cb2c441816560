#include "formats/frame_format.h"

#include "formats/little_endian.h"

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
      if (channels == 1) return decodeSigned16<1>(in, frameCount, out);
      if (channels == 2) return decodeSigned16<2>(in, frameCount, out);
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
