#include "mix/mix_stage.h"

#include <memory>
#include <utility>

#include "driver/memory_line.h"
#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "formats/tape_file.h"
#include "mix/loop_start.h"
#include "mix/mix_buffer.h"
#include "mix/normalize_gain.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace {

// Escape ends the run at once; any other waiting key is read and dropped.
void pollKeyboard() {
  while (platform::keyWaiting()) {
    if ((platform::readKey() & 0xFF) == platform::kEscapeKey) platform::exitProgram(1);
  }
}

// The evenly spaced start of a pass. The product wraps modulo 2^32 when mixTimes - 1 passes of
// the loop's length exceed it; an offset past the buffer then starts at 0.
uint32_t evenOffset(uint32_t pass, uint32_t size) {
  uint32_t offset = ((pass - 1u) * destinationSize) / mixTimes;
  return offset < size ? offset : 0;
}

void runPasses(MixBuffer& buffer) {
  uint32_t previousPercentage = UINT32_MAX;  // no percentage has every bit set
  // Wider than mixTimes, so that the loop also ends after pass 65535.
  for (uint32_t pass = 1; pass <= mixTimes; ++pass) {
    pollKeyboard();
    uint32_t percentage = pass * 100u / mixTimes;
    if (percentage != previousPercentage) {
      previousPercentage = percentage;
      platform::print("  Working ");
      platform::printNumber(percentage);
      platform::print("% < Press ESC to cancel >\r");
    }
    if (randomMixing) {
      buffer.chooseRandomStart();
    } else {
      buffer.position = evenOffset(pass, buffer.size);
    }
    if (addNextPass) {
      buffer.addPass(sample);
    } else {
      buffer.subtractPass(sample);
    }
    if (zeroCorrection) addNextPass = addNextPass ? 0 : 1;
  }
}

void writeTemporaryFile(const MixBuffer& buffer) {
  // Another run in this directory would write the same TEMP.TAP: wait until it is done with it.
  if (!platform::holdWorkingDirectory()) platform::fatal("Unable to open temporary file");
  std::unique_ptr<platform::OutputFile> file = platform::createUnlinked(kTemporaryFileName);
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
  if (memoryInfo) {
    // After the buffer's memory was taken, so the line shows what is left beside it.
    platform::print("  Creating mix buffer\n");
    printMemoryLine();
  }
  runPasses(buffer);
  platform::print("\n");
  platform::print("  Normalizing gain\n");
  normalizeGain(buffer);
  buffer.loopStart = findLoopStart(buffer);
  writeTemporaryFile(buffer);
}
