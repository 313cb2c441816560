#include <pthread.h>
#include <signal.h>

#include <vector>

#include "platform/worker_pool.h"

namespace platform {

// What a worker starts with: its pool and its number.
struct WorkerStart {
  WorkerPool* pool;
  uint32_t thread;
};

struct WorkerPool::Threads {
  std::vector<pthread_t> ids;
  std::vector<WorkerStart> starts;
};

uint32_t WorkerPool::startWorkers(uint32_t wanted) {
  handles_ = new Threads;
  handles_->ids.reserve(wanted);
  handles_->starts.reserve(wanted);  // never moves: each worker holds a pointer into it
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
    pthread_t id;
    // A refusal (too many threads for a limit) only makes the sections share fewer threads.
    if (pthread_create(&id, nullptr, entry, &handles_->starts.back()) != 0) break;
    handles_->ids.push_back(id);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return static_cast<uint32_t>(handles_->ids.size());
}

void WorkerPool::joinWorkers() {
  if (handles_ == nullptr) return;
  for (pthread_t id : handles_->ids) pthread_join(id, nullptr);
  delete handles_;
  handles_ = nullptr;
}

}  // namespace platform
