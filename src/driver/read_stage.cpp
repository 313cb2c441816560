#include "driver/read_stage.h"

#include "driver/file_failure.h"
#include "driver/memory_line.h"
#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "formats/ews_file.h"
#include "formats/wav_file.h"
#include "platform/console.h"
#include "platform/file_stream.h"
#include "platform/machine.h"

void readStage() {
  if (memoryInfo) printMemoryLine();
  currentFile = platform::openForReading(source.path.view());
  if (!currentFile) failOnFile("Unable to open ", source.path.view());
  platform::print("  Reading ");
  platform::print(source.path.view());
  platform::print("\n");
  const platform::Machine& machine = platform::runMachine();
  const WavFormats formats = wideSources ? WavFormats::WIDE : WavFormats::PCM_8_16;
  // The mix takes no more of a source much longer than the loop than its fold onto the loop, so
  // such a source is folded as it is read and its samples are never held (the literal passes walk
  // the samples themselves).
  const uint32_t foldSize = literalPasses != 0 ? 0 : destinationSize;
  int found = sourceIsWav ? readWav(sample, *currentFile, machine, formats, foldSize)
                          : readEws(sample, *currentFile, machine, foldSize);
  currentFile.reset();
  // A file of the other kind, a compressed WAV, a 24-bit one without /W, or one without a sample
  // chunk would otherwise go on to a loop of silence.
  if (found == 0) failOnFile("No sound data in ", source.path.view());
  if (memoryInfo) printMemoryLine();
}
