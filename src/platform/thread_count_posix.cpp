#include <sched.h>
#include <unistd.h>

#include <thread>

#include "platform/thread_count.h"

namespace platform {

uint32_t availableProcessors() {
#if defined(__linux__)
  // The affinity mask is what taskset, cgroup cpusets and container runtimes restrict; the
  // processors on line may be many more.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint32_t>(count);
  }
#endif
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) return static_cast<uint32_t>(online);
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1u;
}

}  // namespace platform
