#include "platform/machine.h"

#include "platform/thread_count.h"

namespace platform {

VectorUnits VectorUnits::ofProcessor() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // AVX2 is also reported absent where the system does not keep the vector registers across a
  // switch of threads.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return VectorUnits{true, avx2};
#else
  return VectorUnits{};
#endif
}

namespace {

// The run's pool once it is made, and no more once it is ended.
struct RunWorkers {
  WorkerPool pool{threadCount()};
  static RunWorkers* made;
  RunWorkers() { made = this; }
  ~RunWorkers() { made = nullptr; }
};
RunWorkers* RunWorkers::made = nullptr;

}  // namespace

const Machine& runMachine() {
  // Built at its first use, after the run's objects, so that it is destroyed before them: its
  // workers, waiting between sections, are ended and joined on every way out through exit.
  static RunWorkers workers;
  static const Machine machine{&workers.pool, VectorUnits::ofProcessor()};
  return machine;
}

bool giveBackRunThreads() {
  return RunWorkers::made != nullptr && RunWorkers::made->pool.giveBackThreads();
}

}  // namespace platform
