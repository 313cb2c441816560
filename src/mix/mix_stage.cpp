#include "mix/mix_stage.h"

#include <memory>
#include <utility>

#include "driver/memory_line.h"
#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "formats/tape_file.h"
#include "mix/apply_mix_plan.h"
#include "mix/circular_convolution.h"
#include "mix/loop_start.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "mix/mix_runs.h"
#include "mix/normalize_gain.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/plain_file.h"
#include "platform/termination.h"
#include "platform/working_directory_lock.h"

PassMethod passMethod = PassMethod::fast;

namespace {

// Passes laid in by runs cost work in proportion to their number, so they are laid in by batches
// of about this many cell additions (a few tens of milliseconds), and the progress line keeps up
// with the work done.
constexpr uint64_t kBatchWork = uint64_t{1} << 26;

// A standard input that never runs dry (`yes |`, /dev/zero) must not hold the mix at one poll:
// keys beyond a full pipe's worth (64 KiB) are left for the next poll. Anything a person types,
// or a pipe holds when the run starts, is read at the poll it waits for.
constexpr int kKeysPerPoll = 65536;

// Escape ends the run at once; any other waiting key is read and dropped.
void pollKeyboard() {
  for (int keys = 0; keys < kKeysPerPoll && platform::keyWaiting(); ++keys) {
    if ((platform::readKey() & 0xFF) == platform::ESCAPE_KEY) platform::exitProgram(1);
  }
}

// The evenly spaced start of a pass. The product wraps modulo 2^32 when mixTimes - 1 passes of
// the loop's length exceed it; an offset past the buffer then starts at 0.
uint32_t evenOffset(uint32_t pass, uint32_t size) {
  uint32_t offset = ((pass - 1u) * destinationSize) / mixTimes;
  return offset < size ? offset : 0;
}

// Whether the whole mix would rather be made at once by transform than pass by pass: judged
// before the offsets are known, for the largest sums mixTimes passes can make.
bool transformExpected(uint32_t size) {
  MixPass worst{0, mixTimes};
  ConvolutionShape shape = convolutionShape(&worst, 1, sample.sampleCount, size);
  uint32_t offsets = mixTimes < size ? mixTimes : size;
  return shape.possible &&
         convolutionCost(shape, sample.sampleCount) < runsCost(offsets, sample.sampleCount, size);
}

// The passes are recorded as they are chosen and laid into the buffer later, all at once or by
// batches; the cells come out exactly as the literal passes would leave them.
void runPasses(MixBuffer& buffer) {
  bool literal = passMethod == PassMethod::literal;
  bool batches = !literal && !transformExpected(buffer.size);
  uint64_t passWork = sample.sampleCount < buffer.size ? sample.sampleCount : buffer.size;
  uint64_t pendingWork = 0;
  MixPlan plan(literal ? 1 : mixTimes);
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
    if (literal) {
      if (addNextPass) {
        buffer.addPass(sample);
      } else {
        buffer.subtractPass(sample);
      }
    } else if (addNextPass) {
      plan.recordAdd(buffer.position);
    } else {
      plan.recordSubtract(buffer.position);
    }
    if (zeroCorrection) addNextPass = addNextPass ? 0 : 1;
    pendingWork += passWork;
    if (batches && pendingWork >= kBatchWork) {
      applyMixPlan(plan, sample, buffer, MixMethod::cheapest, pollKeyboard);
      plan.clear();
      pendingWork = 0;
    }
  }
  // Laid in all at once, the passes can take longer than recording them did: the keyboard is
  // polled meanwhile, so that Escape cancels the mix for as long as the work goes on.
  if (!literal) applyMixPlan(plan, sample, buffer, MixMethod::cheapest, pollKeyboard);
}

void writeTemporaryFile(const MixBuffer& buffer) {
  // Another run in this directory would write the same TEMP.TAP: wait until it is done with it.
  // A directory that cannot be held (one without read permission, a file system without locks)
  // does not stop the run; it then goes on without waiting, as a lone run would.
  (void)platform::holdWorkingDirectory();
  std::unique_ptr<platform::OutputFile> file = platform::createPlainFile(kTemporaryFileName);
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
