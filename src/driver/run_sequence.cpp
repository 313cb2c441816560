#include "driver/run_sequence.h"

#include "driver/destination_check.h"
#include "driver/finish_stage.h"
#include "driver/mix_stage.h"
#include "driver/read_stage.h"
#include "driver/run_objects.h"
#include "platform/file_stream.h"
#include "platform/keyboard.h"
#include "platform/working_directory_lock.h"

void runSequence() {
  // From here on a key pressed is for the mix's Escape test, not for the terminal to echo.
  platform::startKeyboard();
  readStage();
  checkDestination();
  mixStage();
  finishStage();
  // The loop is written; the intermediate file has done its work.
  platform::removeFile(TEMPORARY_FILE_NAME);
  platform::releaseWorkingDirectory();
}
