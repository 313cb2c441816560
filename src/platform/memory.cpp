#include "platform/memory.h"

#include "platform/machine.h"
#include "platform/termination.h"

namespace platform {

void* allocateNeeded(uint32_t count, uint32_t elementSize, BlockPages pages) {
  for (;;) {
    if (void* block = allocateZeroed(count, elementSize, pages)) return block;
    if (!giveBackRunThreads()) refuseMemory();
  }
}

void refuseMemory() { fatal("Insufficient memory\n"); }

void relieveMemory() {
  if (!giveBackRunThreads()) refuseMemory();
}

}  // namespace platform
