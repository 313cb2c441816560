#include "platform/thread_count.h"

namespace platform {

// One thread: the browser build's worker pool has no other (worker_pool_wasi.cpp).
uint32_t availableProcessors() { return 1; }

}  // namespace platform
