// The random source of the mix's pass offsets: an R250 shift-register generator on 16-bit words
// (each new word is the exclusive-or of the words 250 and 147 places back), its table filled by a
// small 15-bit linear congruential generator seeded from the clock.
#ifndef LOOPMIX_MIX_R250_H_
#define LOOPMIX_MIX_R250_H_

#include <cstdint>

#include "mix/extended_real.h"

inline constexpr int R250_TABLE_SIZE = 250;

// One generator for the whole program.
extern uint16_t r250Table[R250_TABLE_SIZE];
extern int16_t r250Index;  // the word that the next step replaces
extern uint32_t lcgState;  // 1 until first seeded

void lcgSeed(uint16_t seed);

// The next value of the LCG, 0 to 32767: bits 16 to 30 of state * 22695477 + 1.
int lcgNext();

// Seeds the LCG with the low 16 bits of the clock and fills the table from it.
void r250Init();

// Fills the table from a given LCG seed; r250Init with the clock's seed.
void r250InitFromSeed(uint16_t seed);

// In the header, as each of tens of thousands of passes takes one.
inline uint16_t r250NextWord() {
  int partner = r250Index < 147 ? r250Index + 103 : r250Index - 147;
  uint16_t word = static_cast<uint16_t>(r250Table[r250Index] ^ r250Table[partner]);
  r250Table[r250Index] = word;
  r250Index = static_cast<int16_t>(r250Index == 249 ? 0 : r250Index + 1);
  return word;
}

// The next word divided by 65535 in extended precision: 0.0 to 1.0, both included.
ExtendedReal r250NextFraction();

// The next count words into words, as count calls of r250NextWord give them, a round of the
// table at a time: a word below 147 takes its partner 103 places on, not yet stepped in this
// round, and one from 147 on the partner 147 places back, stepped already.
void r250NextWords(uint16_t* words, uint32_t count);

#endif  // LOOPMIX_MIX_R250_H_
