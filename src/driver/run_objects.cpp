#include "driver/run_objects.h"

#include "platform/thread_count.h"

// All in this one file, so that they are built in the order written here and destroyed in the
// reverse one: sample first, then destination, then source.
PathName source;
PathName destination;
std::unique_ptr<platform::Stream> currentFile;
WaveSample sample;

platform::WorkerPool& runWorkers() {
  // Built at its first use, after the objects above, so it is destroyed before them: its workers,
  // waiting between sections, are ended and joined on every way out through exit.
  static platform::WorkerPool workers(platform::threadCount());
  return workers;
}
