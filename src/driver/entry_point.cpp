#include "driver/entry_point.h"

#include "driver/banner.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "platform/console.h"
#include "platform/process.h"

int loopmixMain(int argumentCount, const char* const* arguments) {
  platform::installTerminationHandlers();
  printBanner();
  if (!readCommandLine(argumentCount, arguments)) {
    printSyntax();
    platform::exitProgram(1);
  }
  runSequence();
  platform::flushConsole();
  return 0;
}
