#include "support/sound_peers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace test_support {

bool soxAvailable() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

bool runSox(const std::string& arguments) {
  return std::system(("sox " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool runSoxIntoPipe(const std::string& arguments, const std::string& path) {
  return std::system(("sox " + arguments + " 2>/dev/null | cat > '" + path + "'").c_str()) == 0;
}

std::vector<int16_t> averagedWide(const PeerSound& sound, int bits) {
  const size_t channels = static_cast<size_t>(sound.channels);
  const bool real = !sound.realFrames.empty();
  const size_t values = real ? sound.realFrames.size() : sound.wideFrames.size();
  std::vector<int16_t> samples;
  for (size_t at = 0; channels > 0 && at + channels <= values; at += channels) {
    long double scaled = 0;
    if (real) {
      double sum = 0;
      for (size_t c = 0; c < channels; ++c) {
        const double value = sound.realFrames[at + c];
        sum += std::isnan(value) ? 0.0 : value;
      }
      const double mean = sum / static_cast<double>(channels);
      scaled = std::isnan(mean) ? 0.0L : static_cast<long double>(mean) * 32768;
    } else {
      int64_t sum = 0;
      for (size_t c = 0; c < channels; ++c) sum += sound.wideFrames[at + c] >> (32 - bits);
      const int64_t mean = sum / static_cast<int64_t>(channels);
      scaled = static_cast<long double>(mean) / static_cast<long double>(int64_t{1} << (bits - 16));
    }
    const long double rounded = std::floor(scaled + 0.5L);
    samples.push_back(static_cast<int16_t>(std::clamp(rounded, -32768.0L, 32767.0L)));
  }
  return samples;
}

}  // namespace test_support
