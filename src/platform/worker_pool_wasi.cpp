#include "platform/worker_pool.h"

namespace platform {

// The browser build has no threads (its C++ library none, nor WebAssembly's main module): the
// pool is the calling thread alone, whatever it is asked for, so that work is never cut for
// threads that cannot come, and every section runs in the caller (run() does that when begin()
// says so).
WorkerPool::WorkerPool(uint32_t) : threads_(1) {}

WorkerPool::~WorkerPool() = default;

bool WorkerPool::begin(const Section&) { return false; }

void WorkerPool::finish() {}

bool WorkerPool::giveBackThreads() { return false; }

// No other thread can hold what the caller waits for: it has had it already.
void yieldThread() {}

}  // namespace platform
