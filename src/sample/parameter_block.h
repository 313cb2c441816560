// ParameterBlock: the sampler's 139-word description of a sound. The program gives a meaning to the
// name, the loop mode, four sample addresses and the sample period, and carries every other word
// unchanged from an EWS source to an EWS destination. A byte-sized value sits in a word's high
// byte.
#ifndef LOOPMIX_SAMPLE_PARAMETER_BLOCK_H_
#define LOOPMIX_SAMPLE_PARAMETER_BLOCK_H_

#include <array>
#include <cstdint>

#include "text/text_string.h"

inline constexpr uint16_t PARAM_COUNT = 139;

inline constexpr uint16_t PARAM_NAME = 0;  // words 0..11, one character in each high byte
inline constexpr uint16_t PARAM_NAME_LENGTH = 12;
inline constexpr uint16_t PARAM_LOOP_MODE = 114;
inline constexpr uint16_t PARAM_SAMPLE_START = 115;  // each address takes four words
inline constexpr uint16_t PARAM_SAMPLE_END = 119;
inline constexpr uint16_t PARAM_LOOP_START = 123;
inline constexpr uint16_t PARAM_LOOP_END = 127;
inline constexpr uint16_t PARAM_SAMPLE_PERIOD = 131;  // ticks of 1.6 us in the high byte

// The loop mode once the loop has been defined.
inline constexpr uint16_t LOOP_MODE_FORWARD = 0x0200;

extern const std::array<uint16_t, PARAM_COUNT> DEFAULT_PARAMETERS;

struct ParameterBlock {
  // Starts as a copy of DEFAULT_PARAMETERS.
  ParameterBlock();

  // Stores name as 12 characters, cut or padded with blanks, one in the high byte of each of the
  // name words. Characters are stored as they are, as unsigned codes.
  void setName(const String& name);

  // Stores the address of sampleIndex in the four words from wordIndex on: the byte offset
  // 2 * sampleIndex, modulo 2^24, one byte in the high byte of each of the first three words, most
  // significant first; the fourth word is 0.
  void setAddress(uint16_t wordIndex, uint32_t sampleIndex);

  std::array<uint16_t, PARAM_COUNT> words;
};

#endif  // LOOPMIX_SAMPLE_PARAMETER_BLOCK_H_
