// Small sound files for the readers' tests, built field by field from their layouts (not from the
// program's own constants, so a wrong constant cannot hide itself).
#ifndef LOOPMIX_TESTS_SUPPORT_SOUND_FIXTURES_H_
#define LOOPMIX_TESTS_SUPPORT_SOUND_FIXTURES_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "sample/wave_sample.h"
#include "support/file_bytes.h"

namespace test_support {

// "RIFF", the length of all that follows it, "WAVE", then the chunks as they are.
Bytes wavFile(std::initializer_list<Bytes> chunks);

// The 16 bytes of "fmt " fields: format tag, channels, rate, byte rate, block align (both derived
// from the others), bits per sample. fmtChunk puts them in a chunk of 16 bytes.
Bytes fmtFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
Bytes fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// "EPS ", "WAVE", then the chunks as they are.
Bytes ewsFile(std::initializer_list<Bytes> chunks);

// A "PARM" chunk of length 278 holding words.
Bytes parmChunk(const std::vector<uint16_t>& words);

// 139 words of which word k is first + k: every word of a block read from it can be told apart.
std::vector<uint16_t> countingWords(uint16_t first);

// "TAPE", 4 * the number of records, the records.
Bytes tapeFile(std::initializer_list<int32_t> records);

// The samples a sample holds, and a sample given these samples through allocate.
std::vector<int16_t> samplesOf(const WaveSample& sample);
void setSamples(WaveSample& sample, const std::vector<int16_t>& samples);

// What a reader (readWav, readEws, readTape) made of a file: its result and the sample, which
// held EARLIER_SAMPLES and the default parameters before.
inline const std::vector<int16_t> EARLIER_SAMPLES = {5, 6};
struct ReadResult {
  int result;
  std::unique_ptr<WaveSample> sample;
};
ReadResult readWith(int (*reader)(WaveSample&, platform::Stream&), const Bytes& file,
                    Source source = Source::kFile);

// count samples that run through the whole 16-bit range and differ from their neighbours.
std::vector<int16_t> rampSamples(uint32_t count);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SOUND_FIXTURES_H_
