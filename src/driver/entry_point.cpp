#include "driver/entry_point.h"

#include <new>

#include "driver/banner.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/own_console.h"
#include "platform/termination.h"

int loopmixMain(int argumentCount, const char* const* arguments) {
  // Memory that operator new cannot have (a file's buffer, a name) is had as the sample array and
  // the mix buffer are, with fewer threads, or refused as they are: with the message, the console
  // written out, an unfinished destination removed and the terminal put back. Otherwise
  // std::bad_alloc would abort the program and leave all of that as it was.
  std::set_new_handler(platform::relieveMemory);
  platform::installTerminationHandlers();
  // Started from Explorer, the window would close over the last message before it could be read,
  // and the one argument there is a sound dropped onto the program.
  bool ownConsole = platform::consoleOfItsOwn();
  if (ownConsole) platform::holdConsoleAtExit();
  printBanner();
  bool lineRead = ownConsole && argumentCount == 2 ? readDroppedSource(arguments[1])
                                                   : readCommandLine(argumentCount, arguments);
  if (!lineRead) {
    printSyntax();
    platform::exitProgram(1);
  }
  runSequence();
  platform::flushConsole();
  return 0;
}
