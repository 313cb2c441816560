#include "mix/r250.h"

#include "platform/clock.h"

uint16_t r250Table[R250_TABLE_SIZE];
int16_t r250Index = 0;
uint32_t lcgState = 1;

void lcgSeed(uint16_t seed) { lcgState = seed; }

int lcgNext() {
  lcgState = lcgState * 22695477u + 1u;
  return static_cast<int>((lcgState >> 16) & 0x7FFFu);
}

void r250InitFromSeed(uint16_t seed) {
  lcgSeed(seed);
  r250Index = 0;
  for (int j = 0; j < R250_TABLE_SIZE; ++j) r250Table[j] = static_cast<uint16_t>(lcgNext());
  // The LCG gives only 15 bits; the top bit is set apart, one draw for every word.
  for (int j = 0; j < R250_TABLE_SIZE; ++j) {
    if (lcgNext() > 0x4000) r250Table[j] = static_cast<uint16_t>(r250Table[j] | 0x8000u);
  }
  // Sixteen words on a diagonal get bit 15 - j set and every bit above it clear, so the words are
  // linearly independent and the sequence has its full period.
  for (int j = 0; j < 16; ++j) {
    int k = 11 * j + 3;
    uint16_t mask = static_cast<uint16_t>(0xFFFFu >> j);
    uint16_t top = static_cast<uint16_t>(0x8000u >> j);
    r250Table[k] = static_cast<uint16_t>((r250Table[k] & mask) | top);
  }
}

void r250Init() {
  r250InitFromSeed(static_cast<uint16_t>(platform::currentTimeSeconds() & 0xFFFFu));
}

void r250NextWords(uint16_t* words, uint32_t count) {
  uint16_t* table = r250Table;
  int index = r250Index;
  while (count > 0) {
    const int end = count < static_cast<uint32_t>(R250_TABLE_SIZE - index)
                        ? index + static_cast<int>(count)
                        : R250_TABLE_SIZE;
    count -= static_cast<uint32_t>(end - index);
    for (; index < end && index < 147; ++index) {
      table[index] = static_cast<uint16_t>(table[index] ^ table[index + 103]);
      *words++ = table[index];
    }
    for (; index < end; ++index) {
      table[index] = static_cast<uint16_t>(table[index] ^ table[index - 147]);
      *words++ = table[index];
    }
    if (index == R250_TABLE_SIZE) index = 0;
  }
  r250Index = static_cast<int16_t>(index);
}

ExtendedReal r250NextFraction() { return wordFraction(r250NextWord()); }
