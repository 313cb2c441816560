// The program with the literal pass loop, one walk over the source per pass: the reference that
// the whole-run benchmarks time the program against.
#include "driver/entry_point.h"
#include "mix/mix_stage.h"

int main(int argc, char** argv) {
  passMethod = PassMethod::literal;
  return loopmixMain(argc, argv);
}
