// The direct way to lay merged passes into the buffer: each offset adds its weight times the
// source in at most two contiguous runs of cells, plain loops over 32-bit arrays that the compiler
// turns into vector code.
//
// A source longer than the buffer is first folded onto it (folded[j] = the sum of every sample i
// with i modulo size equal to j, modulo 2^32), so that each offset costs size additions instead of
// sampleCount. The fold is kept twice over, end to end, so that every offset reads it as one
// straight line, and the cells are worked in tiles held in vector registers while all the offsets
// are added to them (lapped_taps.h): 2 * size more 32-bit words of memory. A source no longer
// than the buffer but covering at least half of it is widened to one lap the same way, with zeros
// past its end. When that memory cannot be had each offset walks the whole source instead, which
// needs nothing.
#ifndef LOOPMIX_MIX_MIX_RUNS_H_
#define LOOPMIX_MIX_MIX_RUNS_H_

#include <cstdint>

#include "mix/checkpoint.h"
#include "mix/kernel_settings.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "sample/wave_sample.h"

// Adds weight times the source into the cells for every entry (offsets below size), modulo 2^32.
// buffer.position is not touched. The cells are worked in pieces, shared out over the threads of
// the kernel settings; checkpoint is reached on the calling thread after each section of the work
// (parallel_sections.h), with the sections done of their number, the last time with all done.
void mixByRuns(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
               MixBuffer& buffer, const KernelSettings& kernels = {},
               Checkpoint* checkpoint = nullptr);

// Roughly how many cell additions mixByRuns makes, for choosing between it and the transform.
uint64_t runsCost(uint32_t entryCount, uint32_t sampleCount, uint32_t size);

#endif  // LOOPMIX_MIX_MIX_RUNS_H_
