// Memory blocks for the sample array and the mix buffer, the free-memory count, and the one way
// the run ends when memory cannot be had.
#ifndef LOOPMIX_PLATFORM_MEMORY_H_
#define LOOPMIX_PLATFORM_MEMORY_H_

#include <cstdint>

namespace platform {

// A zero-filled block of count elements of elementSize bytes, addressed as one linear array, or
// null when it cannot be had: zero bytes, a byte count beyond what the machine can address, or more
// than the machine can really provide now (its available memory, or what a cgroup limit leaves; on
// Windows its available physical memory, or what the limits of the process's job object leave).
// Refusing up front lets the caller end the run with refuseMemory() instead of being killed later.
// What pages a block is placed in: as suits its size (on Linux, whole large pages from half a
// megabyte on, a block of less than a few megabytes rounded up to them and brought in at once), or
// small pages however large it is, for a block filled entry by entry that may stay partly unused,
// where the rounding would only add memory.
enum class BlockPages { FITTING, SMALL };

void* allocateZeroed(uint32_t count, uint32_t elementSize, BlockPages pages = BlockPages::FITTING);

// A block the run cannot go on without, as allocateZeroed has it. Where it cannot be had, the
// run's threads give back what they cost (machine.h's giveBackRunThreads: half of them each time,
// down to one) and it is asked for again; where even the one thread leaves too little, the run
// ends with refuseMemory(). So a job that would be refused with all its threads runs with fewer
// before the program says "Insufficient memory". Only on the thread that runs the sections.
void* allocateNeeded(uint32_t count, uint32_t elementSize, BlockPages pages = BlockPages::FITTING);

// Gives a block from allocateZeroed or allocateNeeded back; null is allowed.
void releaseBlock(void* block);

// Gives what the C library holds of freed blocks back to the system, so that memory given up
// before a long stage does not stay with the run through it.
void returnFreedMemory();

// The memory that a new block could still have, in bytes.
uint64_t freeMemoryBytes();

// Ends the run because memory it needs cannot be had: prints "Insufficient memory" and ends the
// program as fatal() does. Every refusal, of a block or of operator new, goes through here, so
// that the user sees the same message wherever memory ran out.
[[noreturn]] void refuseMemory();

// The handler for operator new (std::set_new_handler): the run's threads give back what they cost,
// as for allocateNeeded, and new asks again; with one thread left it refuses memory.
void relieveMemory();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_MEMORY_H_
