#include "driver/mix_stage.h"

#include <memory>
#include <utility>

#include "driver/memory_line.h"
#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "mix/mix_buffer.h"
#include "mix/mix_engine.h"
#include "mix/mix_settings.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/plain_file.h"
#include "platform/termination.h"
#include "platform/working_directory_lock.h"

namespace {

// A standard input that never runs dry (`yes |`, /dev/zero) must not hold the mix at one poll:
// keys beyond a full pipe's worth (64 KiB) are left for the next poll. Anything a person types,
// or a pipe holds when the run starts, is read at the poll it waits for.
constexpr int KEYS_PER_POLL = 65536;

// Escape ends the run at once; any other waiting key is read and dropped.
void pollKeyboard() {
  for (int keys = 0; keys < KEYS_PER_POLL && platform::keyWaiting(); ++keys) {
    if ((platform::readKey() & 0xFF) == platform::ESCAPE_KEY) platform::exitProgram(1);
  }
}

MixSettings runSettings() {
  MixSettings settings;
  settings.mixTimes = mixTimes;
  settings.randomMixing = randomMixing != 0;
  settings.zeroCorrection = zeroCorrection != 0;
  settings.addFirst = addNextPass != 0;
  settings.literalPasses = literalPasses != 0;
  settings.printMemoryLine = memoryInfo ? printMemoryLine : nullptr;
  settings.poll = pollKeyboard;
  settings.machine = platform::runMachine();
  return settings;
}

void writeTemporaryFile(const MixBuffer& buffer) {
  // Another run in this directory would write the same TEMP.TAP: wait until it is done with it.
  // Without a turn of its own the run could make another run's loop, so it stops instead.
  if (!platform::holdWorkingDirectory()) platform::fatal("Unable to open temporary file");
  std::unique_ptr<platform::OutputFile> file = platform::createPlainFile(TEMPORARY_FILE_NAME);
  if (!file) platform::fatal("Unable to open temporary file");
  platform::OutputFile& output = *file;
  currentFile = std::move(file);
  bool complete = writeTape(buffer, output) == 1;
  complete = output.finish() && complete;
  currentFile.reset();
  if (!complete) platform::fatal("Unable to write TEMP.TAP\n");
}

}  // namespace

void mixStage() {
  MixBuffer buffer(destinationSize);
  addNextPass = mixSource(runSettings(), sample, buffer) ? 1 : 0;
  writeTemporaryFile(buffer);
}
