#include "platform/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Set on the workers: a worker never gives threads back, nor waits for itself.
thread_local bool onWorker = false;

}  // namespace

// How long a worker that finished its part of a section, or the caller waiting for the last
// tasks of one, keeps looking for the next before it blocks: the sections of one computation
// come a few microseconds apart, and a worker woken from its block takes tens of them to run
// again on a busy system (hundreds for the last of many), which short sections wait for. It
// looks without yielding the processor: on a busy system a thread that yields gives it to
// another program for that program's whole turn, and comes to the next section later than one
// woken from its block would.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);

// Made with the workers, so that the header needs no thread library: the browser build's C++
// library has none (worker_pool_wasi.cpp).
//
// A section's tasks are claimed from one word that holds the section's number in its high half
// and the next task in its low half, so that a worker that comes late to a section, when the
// caller has gone on to the next, claims nothing of it. The caller waits for the section's tasks
// to be done, not for every worker to have come: those that come late find it ended.
struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;         // a new section, fewer workers, or the end
  std::condition_variable finished;     // the last task of the section is done
  std::atomic<uint32_t> generation{0};  // sections begun (wrapping)
  std::atomic<bool> ending{false};
  std::atomic<uint32_t> keptWorkers{UINT32_MAX};  // the workers numbered above it end
  Section section{nullptr, nullptr, 0};
  std::atomic<uint64_t> claims{0};     // generation << 32 | the next task
  std::atomic<uint32_t> tasksDone{0};  // of the current section
  uint32_t sleepers = 0;               // workers blocked on wake
};

namespace {

// Whether a spin that began at start has gone on long enough.
bool spunOut(std::chrono::steady_clock::time_point start) {
  return std::chrono::steady_clock::now() - start >= SPIN_TIME;
}

}  // namespace

void yieldThread() { std::this_thread::yield(); }

WorkerPool::WorkerPool(uint32_t threads) : threads_(threads < 1 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  if (shared_ != nullptr) {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->ending.store(true, std::memory_order_relaxed);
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
  bool sleeping;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->section = section;
    shared_->tasksDone.store(0, std::memory_order_relaxed);
    const uint32_t generation = shared_->generation.load(std::memory_order_relaxed) + 1;
    shared_->claims.store(uint64_t{generation} << 32, std::memory_order_relaxed);
    // Released after the section and its counts: a spinning worker that sees the new number
    // takes the section under the lock.
    shared_->generation.store(generation, std::memory_order_release);
    sleeping = shared_->sleepers > 0;
  }
  if (sleeping) shared_->wake.notify_all();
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
      shared_->keptWorkers.store(threads_ - 1, std::memory_order_relaxed);
    }
    shared_->wake.notify_all();
    joinWorkers(threads_ - 1);
    workerCount_ = threads_ - 1;
  }
  return true;
}

void WorkerPool::takeTasks(const Section& section, uint32_t generation, uint32_t thread) {
  Shared& shared = *shared_;
  uint64_t claim = shared.claims.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t index = static_cast<uint32_t>(claim);
    if (static_cast<uint32_t>(claim >> 32) != generation || index >= section.count) return;
    if (!shared.claims.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed)) {
      continue;
    }
    section.call(section.task, index, thread);
    // Released, so that the caller that sees the last count sees every task's work.
    if (shared.tasksDone.fetch_add(1, std::memory_order_release) + 1 == section.count) {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.finished.notify_one();
    }
    claim = shared.claims.load(std::memory_order_relaxed);
  }
}

void WorkerPool::finish() {
  Shared& shared = *shared_;
  const Section section = shared.section;
  takeTasks(section, shared.generation.load(std::memory_order_relaxed), 0);
  auto done = [&] { return shared.tasksDone.load(std::memory_order_acquire) == section.count; };
  const auto start = std::chrono::steady_clock::now();
  while (!done() && !spunOut(start)) {
  }
  if (!done()) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.finished.wait(lock, done);
  }
  inSection_.store(false, std::memory_order_relaxed);
}

void WorkerPool::workerLoop(uint32_t thread) {
  onWorker = true;
  Shared& shared = *shared_;
  uint32_t seen = 0;
  auto called = [&] {
    return shared.ending.load(std::memory_order_relaxed) ||
           thread > shared.keptWorkers.load(std::memory_order_relaxed) ||
           shared.generation.load(std::memory_order_acquire) != seen;
  };
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    while (!called() && !spunOut(start)) {
    }
    Section section;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      if (!called()) {
        ++shared.sleepers;
        shared.wake.wait(lock, called);
        --shared.sleepers;
      }
      if (shared.ending.load(std::memory_order_relaxed) ||
          thread > shared.keptWorkers.load(std::memory_order_relaxed)) {
        return;
      }
      seen = shared.generation.load(std::memory_order_relaxed);
      section = shared.section;
    }
    takeTasks(section, seen, thread);
  }
}

}  // namespace platform
