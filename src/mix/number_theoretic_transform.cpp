#include "mix/number_theoretic_transform.h"

#include <cstddef>

uint32_t PrimeField::power(uint32_t base, uint64_t exponent) const {
  uint64_t result = 1;
  uint64_t square = base % prime_;
  while (exponent > 0) {
    if (exponent & 1u) result = result * square % prime_;
    square = square * square % prime_;
    exponent >>= 1;
  }
  return static_cast<uint32_t>(result);
}

uint32_t PrimeField::rootOfUnity(int log, bool inverse) const {
  uint32_t root = power(generator_, (prime_ - 1u) >> log);
  if (inverse) root = power(root, prime_ - 2u);  // Fermat: root^(p-2) = 1/root
  return toMontgomery(root);
}

namespace {

// Twiddle factors of one stage come from a table of up to TABLE_SIZE powers of the stage's root;
// a longer stage combines a table entry with a power of the root to the TABLE_SIZE-th. The table
// lives on the stack, so the transform needs no memory beyond its values.
constexpr uint32_t TABLE_LOG = 11;
constexpr uint32_t TABLE_SIZE = uint32_t{1} << TABLE_LOG;

// table[j] = root^j for j below count; the root in Montgomery form, so are the powers.
void fillPowers(uint32_t* table, uint32_t count, uint32_t root, const PrimeField& field) {
  table[0] = field.toMontgomery(1);
  for (uint32_t j = 1; j < count; ++j) table[j] = field.multiply(table[j - 1], root);
}

// One stage: blocks of 2 * half values, each pair (low[j], high[j]) put through the butterfly
// with the twiddle root^j. Past the table, the twiddles of each further stretch of TABLE_SIZE are
// the table times root^block, formed once per stretch so the butterfly loop stays plain.
template <typename Butterfly>
void transformStage(uint32_t* values, size_t length, int stageLog, uint32_t root,
                    const PrimeField& field, Butterfly butterfly) {
  uint32_t table[TABLE_SIZE];
  uint32_t stretch[TABLE_SIZE];
  size_t half = size_t{1} << (stageLog - 1);
  uint32_t tableCount = half < TABLE_SIZE ? static_cast<uint32_t>(half) : TABLE_SIZE;
  fillPowers(table, tableCount, root, field);
  uint32_t step = field.multiply(table[tableCount - 1], root);  // root^tableCount
  for (size_t start = 0; start < length; start += 2 * half) {
    uint32_t* low = values + start;
    uint32_t* high = low + half;
    uint32_t coarse = step;
    for (size_t block = 0; block < half; block += tableCount) {
      const uint32_t* twiddles = table;
      if (block != 0) {
        for (uint32_t j = 0; j < tableCount; ++j) stretch[j] = field.multiply(table[j], coarse);
        coarse = field.multiply(coarse, step);
        twiddles = stretch;
      }
      for (uint32_t j = 0; j < tableCount; ++j) {
        butterfly(low[block + j], high[block + j], twiddles[j]);
      }
    }
  }
}

}  // namespace

// Decimation in frequency: stages from the whole length down to pairs, each butterfly
// (u, v) -> (u + v, (u - v) * w).
void forwardTransform(uint32_t* values, int log, const PrimeField& field, Checkpoint* checkpoint) {
  size_t length = size_t{1} << log;
  for (int stageLog = log; stageLog >= 1; --stageLog) {
    transformStage(values, length, stageLog, field.rootOfUnity(stageLog, false), field,
                   [&field](uint32_t& low, uint32_t& high, uint32_t w) {
                     uint32_t u = low;
                     uint32_t v = high;
                     low = field.add(u, v);
                     high = field.multiply(field.subtract(u, v), w);
                   });
    reachCheckpoint(checkpoint, static_cast<uint64_t>(log - stageLog + 1),
                    static_cast<uint64_t>(log));
  }
}

// Decimation in time with the inverse roots: stages from pairs up to the whole length, each
// butterfly (u, v) -> (u + v * w, u - v * w).
void inverseTransform(uint32_t* values, int log, const PrimeField& field, Checkpoint* checkpoint) {
  size_t length = size_t{1} << log;
  for (int stageLog = 1; stageLog <= log; ++stageLog) {
    transformStage(values, length, stageLog, field.rootOfUnity(stageLog, true), field,
                   [&field](uint32_t& low, uint32_t& high, uint32_t w) {
                     uint32_t u = low;
                     uint32_t v = field.multiply(high, w);
                     low = field.add(u, v);
                     high = field.subtract(u, v);
                   });
    reachCheckpoint(checkpoint, static_cast<uint64_t>(stageLog), static_cast<uint64_t>(log));
  }
}
