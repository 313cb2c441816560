#include "platform/fresh_memory.h"

namespace platform {

namespace {

// Pages are 4 KiB or larger: a touch every 4 KiB reaches each of them.
constexpr uint64_t PAGE_BYTES = 4096;

uint64_t regionEnd(uint64_t bytes, uint64_t first) {
  return first + TOUCH_REGION_BYTES < bytes ? first + TOUCH_REGION_BYTES : bytes;
}

}  // namespace

void touchZeroedRegion(void* block, uint64_t bytes, uint64_t region) {
  // volatile, so that the writes of zeros into zeros are made.
  volatile unsigned char* at = static_cast<unsigned char*>(block);
  const uint64_t first = region * TOUCH_REGION_BYTES;
  const uint64_t end = regionEnd(bytes, first);
  for (uint64_t offset = first; offset < end; offset += PAGE_BYTES) at[offset] = 0;
}

void touchKeptRegion(void* block, uint64_t bytes, uint64_t region) {
  volatile unsigned char* at = static_cast<unsigned char*>(block);
  const uint64_t first = region * TOUCH_REGION_BYTES;
  const uint64_t end = regionEnd(bytes, first);
  for (uint64_t offset = first; offset < end; offset += PAGE_BYTES) at[offset] = at[offset];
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
