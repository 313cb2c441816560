// WaveSample: the one sound the program holds at a time, its parameter block and its samples.
#ifndef LOOPMIX_SAMPLE_WAVE_SAMPLE_H_
#define LOOPMIX_SAMPLE_WAVE_SAMPLE_H_

#include <cstdint>

#include "sample/parameter_block.h"

// The pitch of the sound played at its own rate, as a sampler's WAV file tells it (its "smpl"
// chunk): a MIDI note number and a fraction of a semitone above it, in units of 2^-32 semitone.
// A sound whose file says nothing of it is taken for middle C.
struct UnityPitch {
  uint32_t midiNote = 60;
  uint32_t fraction = 0;

  bool operator==(const UnityPitch&) const = default;
};

struct WaveSample {
  WaveSample() = default;
  ~WaveSample();
  WaveSample(const WaveSample&) = delete;
  WaveSample& operator=(const WaveSample&) = delete;

  // Replaces the samples by count zero samples and sets the sample start and end addresses to
  // samples 0 and count - 1. The earlier samples are gone whatever follows. When the memory cannot
  // be had (and for a count of 0) the program ends with "Insufficient memory".
  void allocate(uint32_t count);

  ParameterBlock parameters;
  int16_t* samples = nullptr;  // null when there are none
  uint32_t sampleCount = 0;
  // Read from a WAV source, kept while the loop replaces the samples, written with a WAV loop's
  // loop points; no other file holds it.
  UnityPitch pitch;
};

#endif  // LOOPMIX_SAMPLE_WAVE_SAMPLE_H_
