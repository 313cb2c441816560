// The loop that a run should make, computed here step by step from the program's rules in the
// plainest way (one wide sum per cell, every pass sample by sample), without any of the program's
// own mixing code, so that the end-to-end tests check the program against something independent.
#ifndef LOOPMIX_TESTS_SUPPORT_REFERENCE_LOOP_H_
#define LOOPMIX_TESTS_SUPPORT_REFERENCE_LOOP_H_

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct LoopSettings {
  uint32_t passes = 100;
  uint32_t size = 10240;
  bool random = true;
  bool alternate = true;      // add and subtract by turns
  uint64_t clockSeconds = 0;  // seeds the random offsets (its low 16 bits)
};

// The pass start offsets in order.
std::vector<uint32_t> referenceOffsets(const LoopSettings& settings);

// The size finished cells, after the gain and turned to begin at the loop start.
std::vector<int32_t> referenceCells(const std::vector<int16_t>& source,
                                    const LoopSettings& settings);

// The samples of the destination: the upper half of each cell, then a copy of the first.
std::vector<int16_t> referenceLoop(const std::vector<int16_t>& source,
                                   const LoopSettings& settings);

// The bytes of a mono 16-bit WAV file of samples at sampleRate.
std::string referenceWav(const std::vector<int16_t>& samples, uint32_t sampleRate);

// The 139 parameter words of a finished loop of sampleCount samples (the closing one included)
// named name: words as the source left them, with the name (12 characters, cut or padded with
// blanks, one in the high byte of each of words 0 to 11), the loop mode 0x0200, the sample and
// loop start at sample 0 and the sample and loop end at sample sampleCount - 1.
std::vector<uint16_t> loopParameters(std::vector<uint16_t> words, const std::string& name,
                                     uint32_t sampleCount);

// The bytes of an EWS file: "EPS WAVE", a PARM chunk of the 139 words, a BODY chunk of samples.
std::string referenceEws(const std::vector<uint16_t>& words, const std::vector<int16_t>& samples);

// The bytes of a TAPE file holding cells.
std::string referenceTape(const std::vector<int32_t>& cells);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_REFERENCE_LOOP_H_
