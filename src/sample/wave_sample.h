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

  // Replaces the samples by a fold of count samples onto size places, all zero (count above
  // size), and sets the addresses as allocate does. The fold is what a loop of size samples takes
  // of a longer sound: fold[j] is the sum, modulo 2^32, of the samples i with i modulo size equal
  // to j. Ends the program with "Insufficient memory" as allocate does.
  void allocateFold(uint32_t size, uint32_t count);

  // The sound held as a fold is cut to its first count samples, of which the fold holds every
  // one that came (count at least 1): where count is no more than the fold's places, the samples
  // are the fold's first count words and replace it.
  void cutFold(uint32_t count);

  ParameterBlock parameters;
  int16_t* samples = nullptr;  // null when there are none, or when the sound is held folded
  uint32_t sampleCount = 0;
  uint32_t* fold = nullptr;  // the sound folded onto foldSize places in place of its samples
  uint32_t foldSize = 0;

  // The fold where the sound is held folded onto size places, else null.
  const uint32_t* foldOnto(uint32_t size) const { return foldSize == size ? fold : nullptr; }

  // Read from a WAV source, kept while the loop replaces the samples, written with a WAV loop's
  // loop points; no other file holds it.
  UnityPitch pitch;

 private:
  // Gives the samples or the fold back: no sound is held.
  void letGo();
  // count samples held, from address 0 to count - 1.
  void holdCount(uint32_t count);
};

#endif  // LOOPMIX_SAMPLE_WAVE_SAMPLE_H_
