#include "mix/kernel_settings.h"

bool processorHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Also false where the system does not keep the vector registers across a switch of threads.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

bool KernelSettings::useAvx2() const { return vectorUnits && processorHasAvx2(); }
