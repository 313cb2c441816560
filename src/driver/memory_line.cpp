#include "driver/memory_line.h"

#include "platform/console.h"
#include "platform/memory.h"

std::string memoryLine(uint64_t freeBytes) {
  return "  ** " + std::to_string(freeBytes >> 10) + "Kbytes available **\n";
}

void printMemoryLine() { platform::print(memoryLine(platform::freeMemoryBytes())); }
