#include "driver/entry_point.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
  platform::ProgramArguments arguments(argc, argv);
  return loopmixMain(arguments.count(), arguments.values());
}
