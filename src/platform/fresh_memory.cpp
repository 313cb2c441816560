#include "platform/fresh_memory.h"

namespace platform {

void touchZeroedRegion(void* block, uint64_t bytes, uint64_t region) {
  // Pages are 4 KiB or larger: a write every 4 KiB reaches each of them. volatile, so that the
  // writes of zeros into zeros are made.
  constexpr uint64_t PAGE_BYTES = 4096;
  volatile unsigned char* at = static_cast<unsigned char*>(block);
  uint64_t first = region * TOUCH_REGION_BYTES;
  uint64_t end = first + TOUCH_REGION_BYTES < bytes ? first + TOUCH_REGION_BYTES : bytes;
  for (uint64_t offset = first; offset < end; offset += PAGE_BYTES) at[offset] = 0;
}

void bringIn(void* block, uint64_t bytes, const Machine& machine) {
  const uint64_t regions = touchRegions(bytes);
  if (regions == 0) return;
  const uint32_t count = regions < UINT32_MAX ? static_cast<uint32_t>(regions) : UINT32_MAX;
  auto touch = [&](uint32_t region, uint32_t) {
    for (uint64_t r = region; r < regions; r += count) touchZeroedRegion(block, bytes, r);
  };
  if (machine.shares(count, bytes / ADDITIONS_PER_UNIT)) {
    machine.workers->run(count, touch);
  } else {
    for (uint32_t region = 0; region < count; ++region) touch(region, 0);
  }
}

}  // namespace platform
