#include "driver/run_sequence.h"

#include "driver/run_objects.h"
#include "platform/file_system.h"

void runSequence() {
  // The read, mix and finish stages are called here, in that order, as they are built.

  // A run that got here leaves no intermediate file; whether one was there is of no concern.
  platform::removeFile(kTemporaryFileName);
}
