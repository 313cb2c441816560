// Gain normalisation: after the last pass the mix is scaled by one common gain so that its larger
// extreme lies just below full signed 32-bit scale. The finish keeps the upper 16 bits of every
// cell, so the loudest sample of the loop comes close to full 16-bit scale.
#ifndef LOOPMIX_MIX_NORMALIZE_GAIN_H_
#define LOOPMIX_MIX_NORMALIZE_GAIN_H_

#include "mix/mix_buffer.h"
#include "platform/machine.h"

// Scales every cell in place; size, position and loopStart are left alone.
//
// The gain is full scale (2147483647) divided by the positive maximum and by the magnitude of the
// negative minimum, each rounded to single precision; the smaller of those that exist, less 0.01,
// rounded to single precision again. A maximum of 0 or below gives no candidate, nor does a
// minimum of 0 or above; a buffer with neither (all cells 0) is left as it is. A minimum of
// -2147483648 counts with its true magnitude. Each cell times the gain is truncated toward zero
// and kept within -2147483647..2147483647: with small extremes the rounded gain can carry the
// extreme a little past full scale, and no cell may become -2147483648.
//
// The cells are gone through in pieces shared out over the machine's threads, twice: for the
// extremes, then to scale them. A piece whose cells are all 0 stays as it is, unwritten: a long
// loop under a short source has many, whose memory the system then never has to bring in.
void normalizeGain(MixBuffer& buffer, const platform::Machine& machine = {});

#endif  // LOOPMIX_MIX_NORMALIZE_GAIN_H_
