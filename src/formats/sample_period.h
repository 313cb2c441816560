// The sample rate as the sampler holds it: a period, a whole number of ticks of a 625000 Hz clock
// (1.6 us a tick) from 1 to 255, in the high byte of PARAM_SAMPLE_PERIOD. A WAV file holds the rate
// in hertz, so a rate passes through whole ticks on its way from one WAV file to another
// (44100 Hz -> 14 ticks -> 44643 Hz).
#ifndef LOOPMIX_FORMATS_SAMPLE_PERIOD_H_
#define LOOPMIX_FORMATS_SAMPLE_PERIOD_H_

#include <cstdint>

inline constexpr uint32_t PERIOD_CLOCK_HZ = 625000;

// The period used when a sample carries none (a period byte of 0): the default 21 ticks, 29762 Hz.
inline constexpr uint8_t DEFAULT_PERIOD = 21;

// The nearest whole number of ticks, halves upwards, held within 1..255: rates above 1250000 Hz
// give 1, rates below 2447 Hz (and 0) give 255.
uint8_t periodFromRate(uint32_t rateHz);

// The nearest whole number of hertz, halves upwards; a period of 0 counts as DEFAULT_PERIOD.
uint32_t rateFromPeriod(uint8_t period);

// The period byte of a parameter word, and the word that holds a period (low byte 0).
inline uint8_t periodOfWord(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
inline uint16_t wordOfPeriod(uint8_t period) { return static_cast<uint16_t>(period << 8); }

#endif  // LOOPMIX_FORMATS_SAMPLE_PERIOD_H_
