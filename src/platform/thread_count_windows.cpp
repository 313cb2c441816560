#include <windows.h>

#include <thread>

#include "platform/thread_count.h"

namespace platform {

uint32_t availableProcessors() {
  // The process's affinity mask: the processors it may run on (within its processor group), which
  // start /affinity and job objects restrict.
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    uint32_t count = 0;
    for (DWORD_PTR mask = processMask; mask != 0; mask &= mask - 1) ++count;
    return count;
  }
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1u;
}

}  // namespace platform
