// MixBuffer: the circular accumulator of the mix, one signed 32-bit cell per sample of the loop.
// A pass lays the whole source into it from an offset, wrapping around its end, adding or
// subtracting. Cells wrap modulo 2^32, without saturation.
#ifndef LOOPMIX_MIX_MIX_BUFFER_H_
#define LOOPMIX_MIX_MIX_BUFFER_H_

#include <cstdint>

#include "mix/extended_real.h"
#include "mix/r250.h"
#include "platform/stream.h"
#include "sample/wave_sample.h"

struct MixBuffer {
  // size zero cells (at least 1); initialises the random generator once the memory is had. Ends
  // the program with "Insufficient memory" when it cannot be had.
  explicit MixBuffer(uint32_t cellCount);
  ~MixBuffer();
  MixBuffer(const MixBuffer&) = delete;
  MixBuffer& operator=(const MixBuffer&) = delete;

  // A start drawn from one random fraction of size (the generator's next word); a fraction of 1.0
  // gives 0. startOfWord is the start that word gives.
  uint32_t randomStart() const { return startOfWord(r250NextWord()); }
  uint32_t startOfWord(uint16_t word) const {
    // The word as r250NextFraction takes it, times size in extended precision and truncated; a
    // fraction of 1.0 gives size itself.
    const uint32_t start = randomOffset(word, size);
    return start < size ? start : 0;
  }

  // Add or subtract every sample of source, from position on, around the buffer. position is left
  // where the last sample put it.
  // A source held folded onto the buffer's size (WaveSample::fold) is laid in from its fold.
  void addPass(const WaveSample& source);
  void subtractPass(const WaveSample& source);

  uint32_t size;
  uint32_t position = 0;
  uint32_t loopStart = 0;
  int32_t* cells;

 private:
  void addFoldedPass(const uint32_t* fold, uint32_t sampleCount, uint32_t sign);
};

// The buffer's cells written as a TAPE file (formats/tape_file.h), rotated to begin at its
// loopStart, as the mix stage leaves them for the finish stage. Returns 1, or 0 when a write
// failed.
int writeTape(const MixBuffer& buffer, platform::Stream& stream);

#endif  // LOOPMIX_MIX_MIX_BUFFER_H_
