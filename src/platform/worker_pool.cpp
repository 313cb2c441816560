#include "platform/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Set on the workers: a worker never gives threads back, nor waits for itself.
thread_local bool onWorker = false;

}  // namespace

// Made with the workers, so that the header needs no thread library: the browser build's C++
// library has none (worker_pool_wasi.cpp).
struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;      // a new section, fewer workers, or the end
  std::condition_variable finished;  // the last worker left the section
  uint64_t generation = 0;           // sections begun
  bool ending = false;
  uint32_t keptWorkers = UINT32_MAX;  // the workers numbered above it end
  Section section{nullptr, nullptr, 0};
  uint32_t busyWorkers = 0;  // workers still in the current section
  std::atomic<uint32_t> nextTask{0};
};

void yieldThread() { std::this_thread::yield(); }

WorkerPool::WorkerPool(uint32_t threads) : threads_(threads < 1 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  if (shared_ != nullptr) {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->ending = true;
    }
    shared_->wake.notify_all();
  }
  joinWorkers(0);
  delete shared_;
}

bool WorkerPool::begin(const Section& section) {
  if (section.count < 2 || threads_ < 2) return false;
  if (!started_) {
    shared_ = new Shared;
    started_ = true;
    workerCount_ = startWorkers(threads_ - 1);
  }
  if (workerCount_ == 0) return false;
  inSection_.store(true, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->section = section;
    shared_->nextTask.store(0, std::memory_order_relaxed);
    shared_->busyWorkers = workerCount_;
    ++shared_->generation;
  }
  shared_->wake.notify_all();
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
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->keptWorkers = threads_ - 1;
    }
    shared_->wake.notify_all();
    joinWorkers(threads_ - 1);
    workerCount_ = threads_ - 1;
  }
  return true;
}

void WorkerPool::takeTasks(const Section& section, uint32_t thread) {
  for (;;) {
    uint32_t index = shared_->nextTask.fetch_add(1, std::memory_order_relaxed);
    if (index >= section.count) return;
    section.call(section.task, index, thread);
  }
}

void WorkerPool::finish() {
  takeTasks(shared_->section, 0);
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->finished.wait(lock, [this] { return shared_->busyWorkers == 0; });
  inSection_.store(false, std::memory_order_relaxed);
}

void WorkerPool::workerLoop(uint32_t thread) {
  onWorker = true;
  uint64_t seen = 0;
  for (;;) {
    Section section;
    {
      Shared& shared = *shared_;
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.wake.wait(lock, [&] {
        return shared.ending || thread > shared.keptWorkers || shared.generation != seen;
      });
      if (shared.ending || thread > shared.keptWorkers) return;
      seen = shared.generation;
      section = shared.section;
    }
    takeTasks(section, thread);
    bool last;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      last = --shared_->busyWorkers == 0;
    }
    if (last) shared_->finished.notify_one();
  }
}

}  // namespace platform
