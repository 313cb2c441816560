#include "support/run_fixtures.h"

#include "support/file_bytes.h"
#include "support/sound_fixtures.h"

namespace test_support {

std::string progressLines(uint32_t passes) {
  std::string lines;
  uint32_t previous = UINT32_MAX;
  for (uint32_t pass = 1; pass <= passes; ++pass) {
    uint32_t percentage = pass * 100 / passes;
    if (percentage == previous) continue;
    previous = percentage;
    lines += "  Working " + std::to_string(percentage) + "% < Press ESC to cancel >\r";
  }
  return lines + "\n";
}

std::string sourceWav(uint32_t count, uint32_t seed) {
  std::vector<int16_t> samples;
  uint32_t state = seed;
  for (uint32_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    samples.push_back(static_cast<int16_t>(state >> 16));
  }
  Bytes file = wavFile({fmtChunk(1, 1, 22050, 16), chunk("data", le16s(samples))});
  return std::string(file.begin(), file.end());
}

std::vector<std::string> replacementFiles(const std::vector<std::string>& entries,
                                          const std::string& name) {
  std::vector<std::string> found;
  const std::string prefix = "." + name + ".";
  for (const std::string& entry : entries) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

}  // namespace test_support
