// ScratchBlock: a zero-filled working array that a fast path would like to have but can do
// without. Unlike the buffers of the run, a refusal is not fatal: the caller asks whether it got
// the memory and takes a slower way when it did not. (ThreadScratch, below, is one that the work
// needs for each of its threads.)
#ifndef LOOPMIX_PLATFORM_SCRATCH_BLOCK_H_
#define LOOPMIX_PLATFORM_SCRATCH_BLOCK_H_

#include <cstdint>
#include <limits>

#include "platform/machine.h"
#include "platform/memory.h"

namespace platform {

template <typename T>
class ScratchBlock {
 public:
  explicit ScratchBlock(uint64_t count, BlockPages pages = BlockPages::FITTING)
      : data_(
            count == 0 || count > std::numeric_limits<uint32_t>::max()
                ? nullptr
                : static_cast<T*>(allocateZeroed(static_cast<uint32_t>(count), sizeof(T), pages))) {
  }
  ~ScratchBlock() { releaseBlock(data_); }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  bool obtained() const { return data_ != nullptr; }
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  T* data_;
};

// ThreadScratch: a working array of count elements for each thread of a Machine, which the work
// cannot do without. Where it cannot be had for all the threads, the machine's pool gives threads
// back (fewer, down to one: WorkerPool::giveBackThreads) and it is cut for those that are left, so
// that the work goes on with them; where even one thread's cannot be had, the run ends with
// refuseMemory(). Made on the thread that runs the sections, between them. In small pages: the
// threads' parts together are seldom a whole number of large pages, and a few of them would be
// rounded up to more than twice their memory.
template <typename T>
class ThreadScratch {
 public:
  ThreadScratch(const Machine& machine, uint32_t count) : count_(count) {
    for (;;) {
      const uint64_t bytes = uint64_t{count} * sizeof(T);
      data_ = bytes > std::numeric_limits<uint32_t>::max()
                  ? nullptr
                  : static_cast<T*>(allocateZeroed(machine.threads(), static_cast<uint32_t>(bytes),
                                                   BlockPages::SMALL));
      if (data_ != nullptr) return;
      if (machine.workers == nullptr || !machine.workers->giveBackThreads()) refuseMemory();
    }
  }
  ~ThreadScratch() { releaseBlock(data_); }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;

  // The part of thread, below the machine's threads().
  T* of(uint32_t thread) { return data_ + uint64_t{thread} * count_; }

 private:
  uint32_t count_;
  T* data_ = nullptr;
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_SCRATCH_BLOCK_H_
