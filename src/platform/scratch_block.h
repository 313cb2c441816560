// ScratchBlock: a zero-filled working array that a fast path would like to have but can do
// without. Unlike the buffers of the run, a refusal is not fatal: the caller asks whether it got
// the memory and takes a slower way when it did not.
#ifndef LOOPMIX_PLATFORM_SCRATCH_BLOCK_H_
#define LOOPMIX_PLATFORM_SCRATCH_BLOCK_H_

#include <cstdint>
#include <limits>

#include "platform/memory.h"

namespace platform {

template <typename T>
class ScratchBlock {
 public:
  explicit ScratchBlock(uint64_t count)
      : data_(count == 0 || count > std::numeric_limits<uint32_t>::max()
                  ? nullptr
                  : static_cast<T*>(allocateZeroed(static_cast<uint32_t>(count), sizeof(T)))) {}
  ~ScratchBlock() { releaseBlock(data_); }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  bool obtained() const { return data_ != nullptr; }
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  T* data_;
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_SCRATCH_BLOCK_H_
