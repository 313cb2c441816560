#include "sample/wave_sample.h"

#include "platform/memory.h"

WaveSample::~WaveSample() {
  platform::releaseBlock(samples);
  platform::releaseBlock(fold);
}

void WaveSample::allocate(uint32_t count) {
  platform::releaseBlock(samples);
  platform::releaseBlock(fold);
  samples = nullptr;
  fold = nullptr;
  foldSize = 0;
  sampleCount = 0;
  samples = static_cast<int16_t*>(platform::allocateNeeded(count, sizeof(int16_t)));
  sampleCount = count;
  parameters.setAddress(PARAM_SAMPLE_START, 0);
  parameters.setAddress(PARAM_SAMPLE_END, count - 1);
}

void WaveSample::allocateFold(uint32_t size, uint32_t count) {
  platform::releaseBlock(samples);
  platform::releaseBlock(fold);
  samples = nullptr;
  fold = nullptr;
  foldSize = 0;
  sampleCount = 0;
  fold = static_cast<uint32_t*>(platform::allocateNeeded(size, sizeof(uint32_t)));
  foldSize = size;
  sampleCount = count;
  parameters.setAddress(PARAM_SAMPLE_START, 0);
  parameters.setAddress(PARAM_SAMPLE_END, count - 1);
}

void WaveSample::cutFold(uint32_t count) {
  if (count > foldSize) {
    sampleCount = count;
    parameters.setAddress(PARAM_SAMPLE_END, count - 1);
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
