#include "platform/worker_pool.h"

namespace platform {

WorkerPool::WorkerPool(uint32_t threads) : threads_(threads < 1 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  joinWorkers();
}

bool WorkerPool::begin(const Section& section) {
  if (section.count < 2 || threads_ < 2) return false;
  if (!started_) {
    started_ = true;
    workerCount_ = startWorkers(threads_ - 1);
  }
  if (workerCount_ == 0) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    section_ = section;
    nextTask_.store(0, std::memory_order_relaxed);
    busyWorkers_ = workerCount_;
    ++generation_;
  }
  wake_.notify_all();
  return true;
}

void WorkerPool::takeTasks(const Section& section, uint32_t thread) {
  for (;;) {
    uint32_t index = nextTask_.fetch_add(1, std::memory_order_relaxed);
    if (index >= section.count) return;
    section.call(section.task, index, thread);
  }
}

void WorkerPool::finish() {
  takeTasks(section_, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return busyWorkers_ == 0; });
}

void WorkerPool::workerLoop(uint32_t thread) {
  uint64_t seen = 0;
  for (;;) {
    Section section;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return ending_ || generation_ != seen; });
      if (ending_) return;
      seen = generation_;
      section = section_;
    }
    takeTasks(section, thread);
    bool last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last = --busyWorkers_ == 0;
    }
    if (last) finished_.notify_one();
  }
}

}  // namespace platform
