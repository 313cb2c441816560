// The memory line that "/M" asks for at each step of a run.
#ifndef LOOPMIX_DRIVER_MEMORY_LINE_H_
#define LOOPMIX_DRIVER_MEMORY_LINE_H_

#include <cstdint>
#include <string>

// "  ** " + freeBytes in whole kilobytes (rounded down, no padding) + "Kbytes available **\n".
// The count is 64-bit, so a machine with more than 4 GB free shows the true amount.
std::string memoryLine(uint64_t freeBytes);

// Prints memoryLine for the memory that the machine has free now.
void printMemoryLine();

#endif  // LOOPMIX_DRIVER_MEMORY_LINE_H_
