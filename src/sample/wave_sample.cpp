#include "sample/wave_sample.h"

#include "platform/memory.h"

WaveSample::~WaveSample() {
  platform::releaseBlock(samples);
  platform::releaseBlock(fold);
}

void WaveSample::letGo() {
  platform::releaseBlock(samples);
  platform::releaseBlock(fold);
  samples = nullptr;
  fold = nullptr;
  foldSize = 0;
  sampleCount = 0;
}

void WaveSample::holdCount(uint32_t count) {
  sampleCount = count;
  parameters.setAddress(PARAM_SAMPLE_START, 0);
  parameters.setAddress(PARAM_SAMPLE_END, count - 1);
}

void WaveSample::allocate(uint32_t count) {
  letGo();
  samples = static_cast<int16_t*>(platform::allocateNeeded(count, sizeof(int16_t)));
  holdCount(count);
}

void WaveSample::allocateFold(uint32_t size, uint32_t count) {
  letGo();
  fold = static_cast<uint32_t*>(platform::allocateNeeded(size, sizeof(uint32_t)));
  foldSize = size;
  holdCount(count);
}

void WaveSample::cutFold(uint32_t count) {
  if (count > foldSize) {
    holdCount(count);
    return;
  }
  // No lap came round: each place holds one sample, widened.
  uint32_t* held = fold;
  fold = nullptr;
  foldSize = 0;
  allocate(count);
  for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(held[i]);
  platform::releaseBlock(held);
}
