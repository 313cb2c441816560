#include <cstdlib>

#include "platform/console.h"
#include "platform/process.h"

namespace platform {

void exitProgram(int status) {
  flushConsole();
  std::exit(status);
}

void fatal(std::string_view message) {
  print(message);
  exitProgram(1);
}

}  // namespace platform
