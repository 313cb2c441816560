// The program with the literal pass loop, one walk over the source per pass: the reference that
// the whole-run benchmarks time the program against.
#include "driver/entry_point.h"
#include "driver/run_options.h"

int main(int argc, char** argv) {
  literalPasses = 1;
  return loopmixMain(argc, argv);
}
