#include "driver/entry_point.h"

#include <new>

#include "driver/banner.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/termination.h"

int loopmixMain(int argumentCount, const char* const* arguments) {
  // Memory that operator new cannot have (a file's buffer, a name) is had as the sample array and
  // the mix buffer are, with fewer threads, or refused as they are: with the message, the console
  // written out, an unfinished destination removed and the terminal put back. Otherwise
  // std::bad_alloc would abort the program and leave all of that as it was.
  std::set_new_handler(platform::relieveMemory);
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
