// The mixing engine: a source mixed into a loop, from the first pass to the loop start, with the
// progress shown on the console as it goes. Everything it works with is handed to it; the mix
// stage (mix_stage.h) takes it from the run and writes the result to the intermediate file.
#ifndef LOOPMIX_MIX_MIX_ENGINE_H_
#define LOOPMIX_MIX_MIX_ENGINE_H_

#include "mix/mix_buffer.h"
#include "mix/mix_settings.h"
#include "sample/wave_sample.h"

// Mixes source into buffer (new: zero cells, the random generator initialised) and leaves it
// normalised with its loopStart set:
// 1. with printMemoryLine, prints "  Creating mix buffer\n" and the memory line;
// 2. runs mixTimes passes, polling as settings.poll says; a pass starts at its offset
// (pass_offsets.h)
//    and adds the source or, by turns with zeroCorrection, subtracts it. The percentage of
//    passes ("  Working 42% < Press ESC to cancel >\r") is printed whenever it changes, as the
//    passes reach the buffer: as each begins when they are laid in one by one, and along the work
//    when recorded passes are laid in later (pass_layer.h), so the bytes are the same either way;
// 3. prints "\n" and "  Normalizing gain\n", normalises the gain and finds the loop start.
// Returns whether a next pass would add: the run's flag after its last pass.
bool mixSource(const MixSettings& settings, const WaveSample& source, MixBuffer& buffer);

#endif  // LOOPMIX_MIX_MIX_ENGINE_H_
