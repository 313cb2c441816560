#include "sample/wave_sample.h"

#include "platform/memory.h"

WaveSample::~WaveSample() {
  platform::releaseBlock(samples);
  samples = nullptr;
}

void WaveSample::allocate(uint32_t count) {
  platform::releaseBlock(samples);
  samples = nullptr;
  sampleCount = 0;
  samples = static_cast<int16_t*>(platform::allocateNeeded(count, sizeof(int16_t)));
  sampleCount = count;
  parameters.setAddress(PARAM_SAMPLE_START, 0);
  parameters.setAddress(PARAM_SAMPLE_END, count - 1);
}
