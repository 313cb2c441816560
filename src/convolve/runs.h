// The direct way to add weighted offsets (the first of the exact adder's two ways, exact_adder.h):
// each offset adds its weight times the source in contiguous runs of cells, plain loops over
// 32-bit arrays that the compiler turns into vector code.
//
// A source longer than the cells is first folded onto them (folded[j] = the sum of every sample i
// with i modulo size equal to j, modulo 2^32), so that each offset costs size additions instead of
// sampleCount. The fold is kept twice over, end to end, so that every offset reads it as one
// straight line, and the cells are worked in tiles held in vector registers while all the offsets
// are added to them (lapped_taps.h): 2 * size more 32-bit words of memory. A source no longer
// than the cells but covering at least half of it is widened to one lap the same way, with zeros
// past its end. When that memory cannot be had each offset walks the whole source instead, which
// needs nothing.
#ifndef LOOPMIX_CONVOLVE_RUNS_H_
#define LOOPMIX_CONVOLVE_RUNS_H_

#include <cstdint>

#include "convolve/checkpoint.h"
#include "convolve/offset_sum.h"
#include "platform/machine.h"

// Adds the job's sums into its cells (offsets below size), modulo 2^32. The cells are worked in
// pieces, shared out over the machine's threads; checkpoint is reached on the calling thread after
// each section of the work (platform/parallel_sections.h), with the sections done of their
// number, the last time with all done.
void addByRuns(const OffsetSum& sum, const platform::Machine& machine,
               Checkpoint* checkpoint = nullptr);

// Roughly how many cell additions addByRuns makes, for choosing between it and the transform.
uint64_t runsCost(uint32_t entryCount, uint32_t sampleCount, uint32_t size);

// The memory addByRuns takes beside the cells and the source, in bytes: the doubled fold or the
// widened source, or nothing.
uint64_t runsScratchBytes(uint32_t entryCount, uint32_t sampleCount, uint32_t size);

#endif  // LOOPMIX_CONVOLVE_RUNS_H_
