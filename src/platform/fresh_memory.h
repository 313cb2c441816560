// Bringing fresh memory in. A block from allocateZeroed comes zero-filled; a small one (below 4
// MiB) is in memory already, brought in at once when it was had (memory_posix.cpp), while a larger
// one is mapped but not yet in memory. The first touch of each of its pages then costs a fault in
// which the system clears the page, which takes longer than most work on it.
//
// The one rule for such a block: it is brought in by regions of TOUCH_REGION_BYTES, each region by
// one thread, a write of a zero into each page, before (or, for a reader, just ahead of) the work
// that writes it, and never twice. Regions are whole large pages, so the faults of two regions take
// no lock of the system in common and do not wait on each other: the regions are shared out over
// the machine's threads when there are several of them (machine.h's rule).
#ifndef LOOPMIX_PLATFORM_FRESH_MEMORY_H_
#define LOOPMIX_PLATFORM_FRESH_MEMORY_H_

#include <algorithm>
#include <cstdint>

#include "platform/machine.h"
#include "platform/parallel_sections.h"

namespace platform {

inline constexpr uint64_t TOUCH_REGION_BYTES = uint64_t{2} << 20;

// The regions of a block of bytes bytes.
inline uint64_t touchRegions(uint64_t bytes) {
  return (bytes + TOUCH_REGION_BYTES - 1) / TOUCH_REGION_BYTES;
}

// Brings one region of a fresh zero-filled block into memory: the block's bytes from
// region * TOUCH_REGION_BYTES on, up to TOUCH_REGION_BYTES of them. No one else may write into the
// region meanwhile (the zeros would overwrite what they wrote).
void touchZeroedRegion(void* block, uint64_t bytes, uint64_t region);

// Brings one region of a block into memory whose bytes may already hold values, keeping them: each
// page is read and written back. A page not yet in memory may then cost two faults (the read's and
// the write's), but one thread a region, not the many that would fault in it at once otherwise,
// each waiting on the others for the system's lock of the region's pages.
void touchKeptRegion(void* block, uint64_t bytes, uint64_t region);

// Brings the whole of a fresh zero-filled block into memory, its regions shared out over the
// machine's threads when that pays (a page already in memory costs a write, no fault).
void bringIn(void* block, uint64_t bytes, const Machine& machine);

// Units of work (machine.h) that bringing a byte in costs: a page's fault and clearing take about
// as long as a butterfly stage of its words twice over.
inline constexpr uint64_t FRESH_UNITS_PER_BYTE = 2;

// bringIn as work to be counted: its regions in sections (parallel_sections.h), afterSection()
// called on the calling thread after each, with the bytes brought in by that section.
// With keep, the block's bytes may already hold values, and its regions are touched by
// touchKeptRegion instead.
template <typename AfterSection>
void bringInBySections(void* block, uint64_t bytes, const Machine& machine,
                       const AfterSection& afterSection, bool keep = false) {
  const uint64_t regions = touchRegions(bytes);
  if (regions == 0) return;
  const Sections sections(static_cast<uint32_t>(regions), TOUCH_REGION_BYTES * FRESH_UNITS_PER_BYTE,
                          machine);
  uint64_t broughtIn = 0;
  uint32_t region = 0;
  sections.run(
      machine,
      [&](uint32_t r, uint32_t) {
        if (keep) {
          touchKeptRegion(block, bytes, r);
        } else {
          touchZeroedRegion(block, bytes, r);
        }
      },
      [&] {
        region = std::min<uint32_t>(region + sections.perSection, sections.items);
        uint64_t reached = std::min(bytes, uint64_t{region} * TOUCH_REGION_BYTES);
        afterSection(reached - broughtIn);
        broughtIn = reached;
      });
}

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FRESH_MEMORY_H_
