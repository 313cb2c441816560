#include "platform/worker_pool.h"

#include <algorithm>

namespace platform {
namespace {

// Set on the workers: a worker never gives threads back, nor waits for itself.
thread_local bool onWorker = false;

}  // namespace

WorkerPool::WorkerPool(uint32_t threads) : threads_(threads < 1 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  joinWorkers(0);
}

bool WorkerPool::begin(const Section& section) {
  if (section.count < 2 || threads_ < 2) return false;
  if (!started_) {
    started_ = true;
    workerCount_ = startWorkers(threads_ - 1);
  }
  if (workerCount_ == 0) return false;
  inSection_.store(true, std::memory_order_relaxed);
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

// The workers that are not kept are woken to end; those that run keep their numbers, 1 up to
// the new count less one, so that each still names a part of scratch cut for more threads.
bool WorkerPool::giveBackThreads() {
  if (threads_ <= 1 || onWorker || inSection_.load(std::memory_order_relaxed)) return false;
  const uint32_t running = started_ ? workerCount_ + 1 : threads_;
  threads_ = std::max<uint32_t>(1, std::min(threads_, running) / 2);
  if (started_ && workerCount_ > threads_ - 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      keptWorkers_ = threads_ - 1;
    }
    wake_.notify_all();
    joinWorkers(threads_ - 1);
    workerCount_ = threads_ - 1;
  }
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
  inSection_.store(false, std::memory_order_relaxed);
}

void WorkerPool::workerLoop(uint32_t thread) {
  onWorker = true;
  uint64_t seen = 0;
  for (;;) {
    Section section;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return ending_ || thread > keptWorkers_ || generation_ != seen; });
      if (ending_ || thread > keptWorkers_) return;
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
