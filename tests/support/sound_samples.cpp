#include "support/sound_samples.h"

#include <algorithm>

namespace test_support {

std::vector<int16_t> rampSamples(uint32_t count) {
  std::vector<int16_t> samples(count);
  for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 7919u);
  return samples;
}

std::vector<int16_t> noiseSamples(uint32_t count) {
  std::vector<int16_t> samples;
  uint32_t state = 12345;
  for (uint32_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    samples.push_back(static_cast<int16_t>(state >> 16));
  }
  return samples;
}

std::vector<int16_t> samplesOf(const WaveSample& sample) {
  if (sample.samples == nullptr) return {};
  return std::vector<int16_t>(sample.samples, sample.samples + sample.sampleCount);
}

void setSamples(WaveSample& sample, const std::vector<int16_t>& samples) {
  if (samples.empty()) return;
  sample.allocate(static_cast<uint32_t>(samples.size()));
  std::copy(samples.begin(), samples.end(), sample.samples);
}

}  // namespace test_support
