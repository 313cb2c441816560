#include "support/sound_fixtures.h"

#include <algorithm>

namespace test_support {

Bytes wavFile(std::initializer_list<Bytes> chunks) {
  Bytes body = bytesOf("WAVE");
  for (const Bytes& part : chunks) body.insert(body.end(), part.begin(), part.end());
  return join({bytesOf("RIFF"), le32(static_cast<uint32_t>(body.size())), body});
}

Bytes fmtFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  return join({le16(tag), le16(channels), le32(rate), le32(rate * blockAlign), le16(blockAlign),
               le16(bits)});
}

Bytes fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return chunk("fmt ", fmtFields(tag, channels, rate, bits));
}

Bytes ewsFile(std::initializer_list<Bytes> chunks) {
  Bytes file = bytesOf("EPS WAVE");
  for (const Bytes& part : chunks) file.insert(file.end(), part.begin(), part.end());
  return file;
}

Bytes parmChunk(const std::vector<uint16_t>& words) {
  Bytes data;
  for (uint16_t word : words) {
    Bytes one = le16(word);
    data.insert(data.end(), one.begin(), one.end());
  }
  return chunk("PARM", 278, data);
}

std::vector<uint16_t> countingWords(uint16_t first) {
  std::vector<uint16_t> words(139);
  for (uint16_t k = 0; k < words.size(); ++k) words[k] = static_cast<uint16_t>(first + k);
  return words;
}

Bytes tapeFile(std::initializer_list<int32_t> records) {
  return join({bytesOf("TAPE"), le32(static_cast<uint32_t>(4 * records.size())), le32s(records)});
}

std::vector<int16_t> samplesOf(const WaveSample& sample) {
  if (sample.samples == nullptr) return {};
  return std::vector<int16_t>(sample.samples, sample.samples + sample.sampleCount);
}

void setSamples(WaveSample& sample, const std::vector<int16_t>& samples) {
  sample.allocate(static_cast<uint32_t>(samples.size()));
  std::copy(samples.begin(), samples.end(), sample.samples);
}

ReadResult readWith(int (*reader)(WaveSample&, platform::Stream&), const Bytes& file,
                    Source source) {
  auto sample = std::make_unique<WaveSample>();
  setSamples(*sample, EARLIER_SAMPLES);
  auto stream = streamOf(file, source);
  const int result = reader(*sample, *stream);
  return {result, std::move(sample)};
}

std::vector<int16_t> rampSamples(uint32_t count) {
  std::vector<int16_t> samples(count);
  for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 7919u);
  return samples;
}

}  // namespace test_support
