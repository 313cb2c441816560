#include "reader_oracle.h"

#include <cstring>
#include <utility>

#include "platform/memory_stream.h"

namespace fuzzing {

namespace {

Outcome readStream(Reader reader, platform::MemoryStream& stream) {
  Outcome outcome;
  outcome.sample = std::make_unique<WaveSample>();
  outcome.result = reader(*outcome.sample, stream);
  return outcome;
}

}  // namespace

Outcome readFile(Reader reader, const std::vector<uint8_t>& bytes) {
  platform::MemoryStream stream(bytes);
  return readStream(reader, stream);
}

Outcome readPipe(Reader reader, const std::vector<uint8_t>& bytes) {
  platform::MemoryStream stream(bytes);
  stream.hideSize();
  return readStream(reader, stream);
}

bool sameSamples(const WaveSample& a, const WaveSample& b) {
  if (a.sampleCount != b.sampleCount) return false;
  if ((a.samples == nullptr) != (b.samples == nullptr)) return false;
  return a.sampleCount == 0 ||
         std::memcmp(a.samples, b.samples, a.sampleCount * sizeof(int16_t)) == 0;
}

bool sameSample(const WaveSample& a, const WaveSample& b) {
  return a.parameters.words == b.parameters.words && a.pitch == b.pitch && sameSamples(a, b);
}

Outcome checkReader(Reader reader, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Outcome file = readFile(reader, bytes);
  Outcome pipe = readPipe(reader, bytes);
  require(file.result == pipe.result, "a file and a pipe give the same result");
  // Comparing every sample also lets the address sanitizer check each array against its count.
  require(sameSample(*file.sample, *pipe.sample), "a file and a pipe give the same sample");
  // The largest sample there can be: one 8-bit mono frame a byte, and a closing sample.
  require(file.sample->sampleCount <= size + 1, "no more samples than the input has bytes");
  require((file.sample->sampleCount == 0) == (file.sample->samples == nullptr),
          "an array exactly when there are samples");
  return file;
}

void checkFolded(Reader plain, Reader folded, uint32_t foldSize, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Outcome expected = readFile(plain, bytes);
  Outcome found = readFile(folded, bytes);
  const WaveSample& a = *expected.sample;
  const WaveSample& b = *found.sample;
  require(found.result == expected.result, "a folding reader gives the same result");
  require(a.parameters.words == b.parameters.words && a.pitch == b.pitch &&
              a.sampleCount == b.sampleCount,
          "a folding reader gives the same parameters, pitch and count");
  if (b.fold == nullptr) {
    require(sameSamples(a, b), "a sound not folded keeps its samples");
    return;
  }
  require(b.samples == nullptr && b.foldSize == foldSize && a.sampleCount >= 2 * uint64_t{foldSize},
          "only a sound of twice the places comes folded, and without its samples");
  std::vector<uint32_t> fold(foldSize);
  for (uint32_t i = 0; i < a.sampleCount; ++i) {
    fold[i % foldSize] += static_cast<uint32_t>(int32_t{a.samples[i]});
  }
  require(std::memcmp(fold.data(), b.fold, foldSize * sizeof(uint32_t)) == 0,
          "a folded sound holds the fold of its samples");
}

std::optional<RoundTrip> checkRoundTrip(Reader reader, Writer writer, const uint8_t* data,
                                        size_t size) {
  Outcome found = checkReader(reader, data, size);
  if (found.result != 1) return std::nullopt;
  require(found.sample->sampleCount > 0, "a sound found has samples");
  Outcome again = readFile(reader, written(writer, *found.sample));
  require(again.result == 1, "a sound written is found again");
  return RoundTrip{std::move(found), std::move(again)};
}

}  // namespace fuzzing
