// FrameFormat: how the sound of a sample chunk is stored, and its decoding into the program's
// signed 16-bit samples. A frame is one stored value for each channel; it becomes one sample, the
// average of its channels:
//
//   encoding       channels  frame bytes  sample
//   unsigned 8     1         1            (byte - 128) * 256
//   unsigned 8     c         c            (sum of (byte - 128)) / c, then * 256
//   signed 16      1         2            the value
//   signed 16      c         2 * c        (sum of the values) / c
//   accumulator    1         4            the upper 16 bits (the value shifted right by 16)
//
// Sums are signed 32-bit, which holds any frame of up to 65535 channels; divisions truncate toward
// zero. The 8-bit average is taken before the scaling, so it keeps 8-bit steps.
#ifndef LOOPMIX_FORMATS_FRAME_FORMAT_H_
#define LOOPMIX_FORMATS_FRAME_FORMAT_H_

#include <cstdint>

#include "platform/machine.h"

enum class SampleEncoding {
  UNSIGNED_8,     // WAV 8-bit PCM: 128 is silence
  SIGNED_16,      // WAV 16-bit PCM, EWS samples
  ACCUMULATOR_32  // TAPE records: a signed 32-bit mix cell
};

struct FrameFormat {
  SampleEncoding encoding;
  uint16_t channels;  // at least 1

  uint32_t frameBytes() const;
};

// The kernels of the decoding where hand-written vector code pays: stereo 16-bit frames, nearly
// every file a loop is made from. Every kernel gives the same samples.
struct FrameKernels {
  void (*stereo16)(const uint8_t* in, uint32_t frameCount, int16_t* out);
};

const FrameKernels& portableFrameKernels();

// The SSE2 kernels (which every x86-64 processor has), or null where they are not built in.
const FrameKernels* sse2FrameKernels();

// The fastest kernels that the vector units allow.
const FrameKernels& frameKernels(platform::VectorUnits vectors);

// Decodes frameCount whole frames from in, one sample each into out, with those kernels.
void decodeFrames(const FrameFormat& format, const uint8_t* in, uint32_t frameCount, int16_t* out,
                  const FrameKernels& kernels = portableFrameKernels());

#endif  // LOOPMIX_FORMATS_FRAME_FORMAT_H_
