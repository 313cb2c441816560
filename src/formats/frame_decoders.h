// The plain decoding loops of frame_format.cpp, shared with its vector kernels (which finish the
// frames left after their whole vectors with them).
#ifndef LOOPMIX_FORMATS_FRAME_DECODERS_H_
#define LOOPMIX_FORMATS_FRAME_DECODERS_H_

#include <cstdint>

#include "formats/little_endian.h"

inline int32_t signed16(const uint8_t* in) { return static_cast<int16_t>(decodeLE16(in)); }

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

#endif  // LOOPMIX_FORMATS_FRAME_DECODERS_H_
