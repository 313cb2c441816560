// Machine: what one job may use of the computer it runs on: the threads it shares its long work
// with, and the processor's vector units its kernels may take. The run's value is decided once,
// here (runMachine: LOOPMIX_THREADS or the affinity mask for the threads, the processor for the
// vector units); every long computation takes it as an argument, every family of vector kernels
// picks its table from it, and the tests build other values to force each choice in turn. Every
// choice gives the same results, bit for bit; only the time differs.
#ifndef LOOPMIX_PLATFORM_MACHINE_H_
#define LOOPMIX_PLATFORM_MACHINE_H_

#include <cstdint>

#include "platform/worker_pool.h"

namespace platform {

// The vector instructions a kernel may use beyond plain C++ (which the compiler turns into the
// vector code that every processor of the kind has: SSE2 on x86-64, NEON on ARM64).
struct VectorUnits {
  bool sse2 = false;  // x86-64's baseline, taken by hand-written kernels
  bool avx2 = false;  // eight 32-bit lanes, on most x86-64 processors since 2013

  // What this processor runs, of the kernels built into the program; read once.
  static VectorUnits ofProcessor();
};

// Work is counted in units: one value through one butterfly stage of the vector kernels, about a
// tenth of a nanosecond. A cell addition of the runs and folds is a quarter of one (a vector
// addition does eight of them in the time a butterfly takes for two values), and so is a byte of a
// source read and decoded.
inline constexpr uint64_t ADDITIONS_PER_UNIT = 4;

// Less work than this in a section runs on the calling thread alone: waking the workers (or
// starting them, the first time) would cost more than they save.
inline constexpr uint64_t SHARED_WORK = uint64_t{1} << 21;

struct Machine {
  // The threads to share long work with; null: the calling thread alone.
  WorkerPool* workers = nullptr;
  // The vector kernels that may run; none: the portable ones only.
  VectorUnits vectors;

  uint32_t threads() const { return workers == nullptr ? 1u : workers->threads(); }

  // The one rule for sharing: taskCount tasks of work units in all go to the threads when there is
  // more than one of each and the work pays for waking them.
  bool shares(uint32_t taskCount, uint64_t work) const {
    return threads() > 1 && taskCount > 1 && work >= SHARED_WORK;
  }
};

// The run's machine: a pool of threadCount() threads (thread_count.h), the main thread among them,
// started when work first comes for them and ended when the program ends, with the processor's
// vector units. Made at its first use.
const Machine& runMachine();

// Gives back what half of the run's threads cost (WorkerPool::giveBackThreads), so that the work
// after goes on with fewer: where memory that the run needs is refused, the threads' stacks and
// the scratch cut for them may be what stands in the way (memory.h). False when the run's machine
// has one thread left or was never made, and off the thread that runs its sections.
bool giveBackRunThreads();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_MACHINE_H_
