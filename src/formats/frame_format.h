// FrameFormat: how the sound of a sample chunk is stored, and its decoding into the program's
// signed 16-bit samples. A frame is one stored value for each channel; it becomes one sample, the
// average of its channels:
//
//   encoding       channels  frame bytes  sample
//   unsigned 8     1         1            (byte - 128) * 256
//   unsigned 8     c         c            (sum of (byte - 128)) / c, then * 256
//   signed 16      1         2            the value
//   signed 16      c         2 * c        (sum of the values) / c
//   signed b       c         b / 8 * c    (sum of the values) / c, then narrowed from b bits
//   (b = 24, 32)
//   float 32, 64   c         4 or 8 * c   the mean of the values, then narrowed from 1.0
//   accumulator    1         4            the upper 16 bits (the value shifted right by 16)
//
// Sums are signed 32-bit, which holds any frame of up to 65535 channels of 8 or 16 bits, and
// 64-bit for wider values; divisions truncate toward zero. The 8-bit average is taken before the
// scaling, so it keeps 8-bit steps. Wider values are averaged at their full precision and only then
// narrowed to 16 bits: divided by 2^(b - 16), or multiplied by 32768 for floating point, rounded to
// the nearest with halves upward and held within -32768..32767. The mean of floating-point values
// is taken in double precision, a NaN counting as 0 (and a mean that is NaN giving 0); infinities
// go to the nearer end of the range.
#ifndef LOOPMIX_FORMATS_FRAME_FORMAT_H_
#define LOOPMIX_FORMATS_FRAME_FORMAT_H_

#include <cstdint>

#include "platform/machine.h"

enum class SampleEncoding {
  UNSIGNED_8,     // WAV 8-bit PCM: 128 is silence
  SIGNED_16,      // WAV 16-bit PCM, EWS samples
  SIGNED_24,      // WAV 24-bit PCM
  SIGNED_32,      // WAV 32-bit PCM
  FLOAT_32,       // WAV IEEE floating point, single precision: 1.0 is full scale
  FLOAT_64,       // WAV IEEE floating point, double precision
  ACCUMULATOR_32  // TAPE records: a signed 32-bit mix cell
};

struct FrameFormat {
  SampleEncoding encoding;
  uint16_t channels;  // at least 1

  uint32_t frameBytes() const;
};

// The kernels of the decoding where hand-written vector code pays: stereo 16-bit frames, nearly
// every file a loop is made from, and the mono and stereo frames of studio files (24-bit PCM,
// single-precision floating point). Every kernel gives the same samples.
struct FrameKernels {
  using Kernel = void (*)(const uint8_t* in, uint32_t frameCount, int16_t* out);
  Kernel stereo16;
  Kernel mono24;
  Kernel stereo24;
  Kernel monoFloat32;
  Kernel stereoFloat32;
};

const FrameKernels& portableFrameKernels();

// The SSE2 kernels (which every x86-64 processor has), or null where they are not built in.
const FrameKernels* sse2FrameKernels();

// The AVX2 kernels, or null where they are not built in; they run only where the vector units
// have AVX2.
const FrameKernels* avx2FrameKernels();

// The fastest kernels that the vector units allow.
const FrameKernels& frameKernels(platform::VectorUnits vectors);

// Decodes frameCount whole frames from in, one sample each into out, with those kernels.
void decodeFrames(const FrameFormat& format, const uint8_t* in, uint32_t frameCount, int16_t* out,
                  const FrameKernels& kernels = portableFrameKernels());

#endif  // LOOPMIX_FORMATS_FRAME_FORMAT_H_
