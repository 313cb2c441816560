#include "driver/finish_stage.h"

#include <memory>
#include <utility>

#include "driver/file_failure.h"
#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "formats/ews_file.h"
#include "formats/tape_file.h"
#include "formats/wav_file.h"
#include "platform/console.h"
#include "platform/file_stream.h"
#include "platform/machine.h"
#include "platform/replacement_file.h"
#include "platform/termination.h"

void finishStage() {
  currentFile = platform::openForReading(TEMPORARY_FILE_NAME);
  if (!currentFile) platform::fatal("Unable to open TEMP.TAP\n");
  int tape = readTape(sample, *currentFile, platform::runMachine());
  currentFile.reset();
  // Anything but the whole file that the mix wrote would put the source, or a loop cut short,
  // into the destination.
  if (tape != TAPE_WHOLE) platform::fatal("Unable to read TEMP.TAP\n");

  sample.parameters.setName(String(destination.name));

  std::unique_ptr<platform::OutputFile> file = platform::createReplacement(destination.path.view());
  if (!file) failOnFile("Unable to open ", destination.path.view());
  platform::OutputFile& output = *file;
  // Held as the running stage's file, so that every way out of the program drops an unfinished
  // destination and leaves the earlier file of that name as it was.
  currentFile = std::move(file);
  platform::print("  Writing ");
  platform::print(destination.path.view());
  platform::print("\n");
  // An EWS loop holds its loop points in its parameters whether asked or not.
  const WavLoopPoints loop = loopPoints ? WavLoopPoints::SAMPLER_CHUNK : WavLoopPoints::NONE;
  int written = destinationIsWav ? writeWav(sample, output, loop) : writeEws(sample, output);
  bool complete = written == 1 && output.finish();
  currentFile.reset();
  if (!complete) failOnFile("Unable to write ", destination.path.view());
}
