// The one check of the fuzz targets: a property that must hold for every input.
#ifndef LOOPMIX_FUZZ_FUZZ_CHECK_H_
#define LOOPMIX_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Ends the process with what was violated when holds is false; libFuzzer reports that as a crash
// and keeps the input.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "violated: %s\n", what);
  std::abort();
}

}  // namespace fuzzing

#endif  // LOOPMIX_FUZZ_FUZZ_CHECK_H_
