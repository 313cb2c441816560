#include "driver/run_sequence.h"

#include "driver/destination_check.h"
#include "driver/finish_stage.h"
#include "driver/mix_stage.h"
#include "driver/read_stage.h"
#include "platform/keyboard.h"
#include "platform/plain_file.h"
#include "platform/working_directory_lock.h"

void runSequence() {
  // From here on a key pressed is for the mix's Escape test, not for the terminal to echo.
  platform::startKeyboard();
  readStage();
  checkDestination();
  mixStage();
  finishStage();
  // The loop is written; the intermediate file has done its work.
  platform::removePlainFile();
  platform::releaseWorkingDirectory();
}
