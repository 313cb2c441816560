#include "mix/mix_engine.h"

#include <cstdint>

#include "mix/loop_start.h"
#include "mix/normalize_gain.h"
#include "mix/pass_layer.h"
#include "mix/pass_offsets.h"
#include "platform/console.h"

namespace {

bool runPasses(const MixSettings& settings, const WaveSample& source, MixBuffer& buffer) {
  LayingSchedule schedule =
      chooseSchedule(settings.literalPasses, settings.mixTimes, source.sampleCount, buffer.size);
  PassLayer layer(schedule, settings.mixTimes, source, buffer, settings.poll);
  bool add = settings.addFirst;
  uint32_t previousPercentage = UINT32_MAX;  // no percentage has every bit set
  // Wider than mixTimes, so that the loop also ends after pass 65535.
  for (uint32_t pass = 1; pass <= settings.mixTimes; ++pass) {
    reachCheckpoint(settings.poll);
    uint32_t percentage = pass * 100u / settings.mixTimes;
    if (percentage != previousPercentage) {
      previousPercentage = percentage;
      platform::print("  Working ");
      platform::printNumber(percentage);
      platform::print("% < Press ESC to cancel >\r");
    }
    choosePassOffset(buffer, settings.randomMixing, pass, settings.mixTimes);
    layer.lay(buffer.position, add);
    if (settings.zeroCorrection) add = !add;
  }
  // Recorded passes laid in after the last one can take longer than recording them did; the
  // poll is reached meanwhile, so that Escape cancels for as long as the work goes on.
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
  normalizeGain(buffer);
  buffer.loopStart = findLoopStart(buffer);
  return addNext;
}
