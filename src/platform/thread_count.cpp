#include "platform/thread_count.h"

#include <cstdlib>

namespace platform {

uint32_t threadCount() {
  return threadCountFor(std::getenv("LOOPMIX_THREADS"), availableProcessors());
}

uint32_t threadCountFor(const char* setting, uint32_t processors) {
  if (setting != nullptr && *setting != '\0') {
    uint32_t value = 0;
    const char* c = setting;
    for (; *c >= '0' && *c <= '9'; ++c) {
      // Saturates instead of wrapping, so that a long number still means "as many as allowed".
      value = value > MAX_THREADS ? value : value * 10 + static_cast<uint32_t>(*c - '0');
    }
    if (*c == '\0' && value >= 1) return value < MAX_THREADS ? value : MAX_THREADS;
  }
  if (processors < 1) return 1;
  return processors < MAX_THREADS ? processors : MAX_THREADS;
}

}  // namespace platform
