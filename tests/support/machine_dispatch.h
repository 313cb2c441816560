// The ways a computation can use the machine, for tests that check every way gives the same
// result: each kernel set, alone or shared out over threads.
#ifndef LOOPMIX_TESTS_SUPPORT_MACHINE_DISPATCH_H_
#define LOOPMIX_TESTS_SUPPORT_MACHINE_DISPATCH_H_

#include <cstdint>

#include "platform/machine.h"
#include "platform/worker_pool.h"

namespace test_support {

struct Dispatch {
  const char* what;
  bool vectorUnits;  // the processor's vector units; false: the portable kernels only
  uint32_t threads;
};

inline constexpr Dispatch DISPATCHES[] = {
    {"portable", false, 1},
    {"vector", true, 1},
    {"portable, 3 threads", false, 3},
    {"vector, 4 threads", true, 4},
};

inline platform::VectorUnits vectorUnitsOf(bool vectorUnits) {
  return vectorUnits ? platform::VectorUnits::ofProcessor() : platform::VectorUnits{};
}

// A machine of a dispatch's threads and vector units, with its own pool.
struct DispatchedMachine {
  explicit DispatchedMachine(const Dispatch& dispatch)
      : pool(dispatch.threads), machine{&pool, vectorUnitsOf(dispatch.vectorUnits)} {}
  DispatchedMachine(const DispatchedMachine&) = delete;
  DispatchedMachine& operator=(const DispatchedMachine&) = delete;

  platform::WorkerPool pool;
  platform::Machine machine;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_MACHINE_DISPATCH_H_
