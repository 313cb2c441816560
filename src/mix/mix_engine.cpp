#include "mix/mix_engine.h"

#include <algorithm>
#include <cstdint>

#include "convolve/checkpoint.h"
#include "mix/loop_start.h"
#include "mix/normalize_gain.h"
#include "mix/pass_layer.h"
#include "mix/pass_offsets.h"
#include "platform/console.h"

namespace {

void poll(const MixSettings& settings) {
  if (settings.poll != nullptr) settings.poll();
}

// The progress line: the percentage of passes, printed when it changes. Each pass's percentage
// comes once and in order, up to the passes that are in the buffer, so the line says what share
// of the work is done however the passes are laid in; the console then reads as the pass-by-pass
// loop's would.
class PassProgress final : public Checkpoint {
 public:
  explicit PassProgress(const MixSettings& settings) : settings_(settings) {}

  // done of total passes are in the buffer (total is mixTimes). The passes between two
  // percentages are passed over at once: the last pass of a percentage is the largest s with
  // s * 100 / mixTimes equal to it.
  void reached(uint64_t done, uint64_t /*total*/) override {
    poll(settings_);
    const uint64_t passes = settings_.mixTimes;
    while (shown_ < done) {
      uint32_t percentage = static_cast<uint32_t>((shown_ + 1) * 100 / passes);
      if (percentage != previousPercentage_) {
        previousPercentage_ = percentage;
        poll(settings_);
        platform::print("  Working ");
        platform::printNumber(percentage);
        platform::print("% < Press ESC to cancel >\r");
      }
      const uint64_t lastOfIt = ((uint64_t{percentage} + 1) * passes - 1) / 100;
      shown_ = std::min(done, std::max(lastOfIt, shown_ + 1));
    }
  }

 private:
  const MixSettings& settings_;
  // Wider than mixTimes, so that the count also passes 65535.
  uint64_t shown_ = 0;
  uint32_t previousPercentage_ = UINT32_MAX;  // no percentage has every bit set
};

// Passes recorded between two polls for Escape: each takes some nanoseconds, so a few hundred of
// them keep Escape far more prompt than a pass of the literal loop would, and the work laid in
// after them polls at every step.
constexpr uint32_t PASSES_PER_POLL = 256;

bool runPasses(const MixSettings& settings, const WaveSample& source, MixBuffer& buffer) {
  LayingSchedule schedule = chooseSchedule(settings.literalPasses, settings.mixTimes,
                                           source.sampleCount, buffer.size, settings.machine);
  PassProgress progress(settings);
  PassLayer layer(schedule, settings.mixTimes, source, buffer, &progress, settings.machine);
  bool add = settings.addFirst;
  EvenOffsets evenOffsets(settings.mixTimes, buffer.size);
  if (schedule == LayingSchedule::PASS_BY_PASS) {
    for (uint32_t pass = 1; pass <= settings.mixTimes; ++pass) {
      // The literal loop shows each pass's percentage as the pass begins.
      progress.reached(pass, settings.mixTimes);
      if (settings.randomMixing) {
        layer.layRandom(add);
      } else {
        layer.lay(evenOffsets.next(), add);
      }
      if (settings.zeroCorrection) add = !add;
    }
  } else {
    // The percentages follow once the passes are laid in; Escape is polled before each run of
    // them, as the first pass of the run begins.
    for (uint32_t first = 1; first <= settings.mixTimes; first += PASSES_PER_POLL) {
      poll(settings);
      const uint32_t count = std::min(PASSES_PER_POLL, settings.mixTimes - first + 1);
      add = settings.randomMixing
                ? layer.layRandomRun(count, add, settings.zeroCorrection)
                : layer.layEvenRun(evenOffsets, count, add, settings.zeroCorrection);
    }
  }
  layer.finish();
  return add;
}

}  // namespace

bool mixSource(const MixSettings& settings, const WaveSample& source, MixBuffer& buffer) {
  if (settings.printMemoryLine != nullptr) {
    // After the buffer's memory was taken, so the line shows what is left beside it.
    platform::print("  Creating mix buffer\n");
    settings.printMemoryLine();
  }
  bool addNext = runPasses(settings, source, buffer);
  platform::print("\n");
  platform::print("  Normalizing gain\n");
  normalizeGain(buffer, settings.machine);
  buffer.loopStart = findLoopStart(buffer, settings.machine);
  return addNext;
}
