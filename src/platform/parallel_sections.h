// Long work cut into sections: each section is shared out over the threads of the Machine
// (machine.h) and ends before the next begins, and the caller's step runs on the calling thread
// between them (a checkpoint, which may end the program, reached while no task runs). A section
// holds about SECTION_WORK units of work per thread, a millisecond or a few of vector code and
// tens of milliseconds at the most of the portable code on one thread, so that the checkpoints
// come often enough for Escape to stay prompt.
#ifndef LOOPMIX_PLATFORM_PARALLEL_SECTIONS_H_
#define LOOPMIX_PLATFORM_PARALLEL_SECTIONS_H_

#include <algorithm>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

// Units of work (machine.h) in one section for each thread.
inline constexpr uint64_t SECTION_WORK = uint64_t{1} << 22;

// items of itemWork units each, in sections of perSection items.
struct Sections {
  uint32_t items;
  uint32_t perSection;
  uint64_t itemWork;

  Sections(uint32_t itemCount, uint64_t workOfItem, const Machine& machine)
      : items(itemCount), perSection(1), itemWork(std::max<uint64_t>(workOfItem, 1)) {
    uint64_t budget = SECTION_WORK * machine.threads();
    perSection = static_cast<uint32_t>(std::clamp<uint64_t>(budget / itemWork, 1, UINT32_MAX));
  }

  uint32_t count() const { return items == 0 ? 0 : (items - 1) / perSection + 1; }

  // Calls task(item, thread) for every item, section by section, and afterSection() after each.
  template <typename Task, typename AfterSection>
  void run(const Machine& machine, const Task& task, const AfterSection& afterSection) const {
    for (uint32_t first = 0; first < items; first += perSection) {
      uint32_t count = std::min(perSection, items - first);
      if (machine.shares(count, count * itemWork)) {
        machine.workers->run(count, [&](uint32_t i, uint32_t thread) { task(first + i, thread); });
      } else {
        for (uint32_t i = 0; i < count; ++i) task(first + i, 0u);
      }
      afterSection();
    }
  }
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_PARALLEL_SECTIONS_H_
