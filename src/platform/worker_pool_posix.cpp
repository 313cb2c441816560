#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/worker_pool.h"

#ifndef MAP_STACK
#define MAP_STACK 0
#endif

namespace platform {
namespace {

// Where the system does not say how large its threads' stacks are by default.
constexpr size_t FALLBACK_STACK_BYTES = size_t{2} << 20;

// A worker's stack, mapped by the pool itself: the C library keeps the stacks of threads that
// ended for new ones (glibc up to 40 MiB of them), where a pool that ends workers to give their
// memory back needs it gone. The lowest page is a guard, as the library's own stacks have.
struct Stack {
  void* area = nullptr;
  size_t bytes = 0;
};

size_t pageBytes() {
  long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

// As large as a thread of the system's own gets (glibc's follows the limit on the main thread's
// stack, RLIMIT_STACK), so that a worker has what it had before.
size_t stackBytes() {
  pthread_attr_t attributes;
  size_t bytes = 0;
  if (pthread_attr_init(&attributes) == 0) {
    (void)pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
  }
  if (bytes < static_cast<size_t>(PTHREAD_STACK_MIN) || bytes < (size_t{64} << 10))
    bytes = FALLBACK_STACK_BYTES;
  const size_t page = pageBytes();
  return (bytes + page - 1) / page * page;
}

Stack mapStack(size_t bytes) {
  const size_t guard = pageBytes();
  void* area = ::mmap(nullptr, bytes + guard, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (area == MAP_FAILED) return Stack{};
  if (::mprotect(area, guard, PROT_NONE) != 0) {
    ::munmap(area, bytes + guard);
    return Stack{};
  }
  return Stack{area, bytes + guard};
}

}  // namespace

// What a worker starts with: its pool and its number.
struct WorkerStart {
  WorkerPool* pool;
  uint32_t thread;
};

struct WorkerPool::Threads {
  std::vector<pthread_t> ids;
  std::vector<WorkerStart> starts;
  std::vector<Stack> stacks;
};

uint32_t WorkerPool::startWorkers(uint32_t wanted) {
  handles_ = new Threads;
  handles_->ids.reserve(wanted);
  handles_->starts.reserve(wanted);  // never moves: each worker holds a pointer into it
  handles_->stacks.reserve(wanted);
  const size_t bytes = stackBytes();
  const size_t guard = pageBytes();
  // A new thread starts with its creator's signal mask: with everything blocked here, every signal
  // for the process goes to the main thread, whose handlers clean up and end the program.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (uint32_t i = 0; i < wanted; ++i) {
    handles_->starts.push_back(WorkerStart{this, i + 1});
    auto entry = [](void* start) -> void* {
      WorkerStart* worker = static_cast<WorkerStart*>(start);
      worker->pool->workerLoop(worker->thread);
      return nullptr;
    };
    // A refusal (too many threads for a limit, no room for a stack) only makes the sections share
    // fewer threads.
    Stack stack = mapStack(bytes);
    if (stack.area == nullptr) {
      handles_->starts.pop_back();
      break;
    }
    pthread_attr_t attributes;
    pthread_t id;
    bool started = pthread_attr_init(&attributes) == 0;
    started =
        started &&
        pthread_attr_setstack(&attributes, static_cast<char*>(stack.area) + guard, bytes) == 0 &&
        pthread_create(&id, &attributes, entry, &handles_->starts.back()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
      ::munmap(stack.area, stack.bytes);
      handles_->starts.pop_back();
      break;
    }
    handles_->ids.push_back(id);
    handles_->stacks.push_back(stack);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return static_cast<uint32_t>(handles_->ids.size());
}

// A worker's stack is given back once it has been joined: then nothing runs on it any more.
void WorkerPool::joinWorkers(uint32_t kept) {
  if (handles_ == nullptr) return;
  while (handles_->ids.size() > kept) {
    pthread_join(handles_->ids.back(), nullptr);
    ::munmap(handles_->stacks.back().area, handles_->stacks.back().bytes);
    handles_->ids.pop_back();
    handles_->stacks.pop_back();
    handles_->starts.pop_back();
  }
  if (kept > 0) return;
  delete handles_;
  handles_ = nullptr;
}

}  // namespace platform
