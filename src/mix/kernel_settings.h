// KernelSettings: how the mix's long computations may use the machine: the threads they share their
// work with, and whether they take the processor's vector instructions. Every choice gives the same
// cells; the run takes the fastest, and the tests force each in turn.
#ifndef LOOPMIX_MIX_KERNEL_SETTINGS_H_
#define LOOPMIX_MIX_KERNEL_SETTINGS_H_

#include <cstdint>

#include "platform/worker_pool.h"

struct KernelSettings {
  // The threads to share long work with; null: the calling thread alone.
  platform::WorkerPool* workers = nullptr;
  // Use the processor's vector instructions (AVX2 on x86-64) when it has them; false: the portable
  // code only.
  bool vectorUnits = true;

  uint32_t threads() const { return workers == nullptr ? 1u : workers->threads(); }
  // Whether the AVX2 kernels run: asked for, and the processor has them.
  bool useAvx2() const;
};

// Whether the AVX2 kernels were built in and this processor runs them.
bool processorHasAvx2();

#endif  // LOOPMIX_MIX_KERNEL_SETTINGS_H_
