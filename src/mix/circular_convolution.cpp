#include "mix/circular_convolution.h"

#include <algorithm>

#include "mix/number_theoretic_transform.h"
#include "mix/scratch_block.h"

namespace {

constexpr int MAX_LOG = 26;  // the second field's largest power of two

// A residue r stands for the integer in -(p-1)/2..(p-1)/2 that it is congruent to; with two
// primes, for the one in -(M-1)/2..(M-1)/2 with M their product.
constexpr uint64_t ONE_PRIME_LIMIT = (FIRST_TRANSFORM_FIELD.prime() - 1u) / 2u;
constexpr uint64_t TWO_PRIME_MODULUS =
    uint64_t{FIRST_TRANSFORM_FIELD.prime()} * SECOND_TRANSFORM_FIELD.prime();
constexpr uint64_t TWO_PRIME_LIMIT = (TWO_PRIME_MODULUS - 1u) / 2u;

// The largest magnitude of a 16-bit sample.
constexpr uint64_t SAMPLE_MAGNITUDE = 32768;

// The transform may use this many times the cells' own memory.
constexpr uint64_t SCRATCH_PER_CELL_BYTES = 8 * sizeof(int32_t);

// Whether a * b * c stays within limit, without overflowing.
bool productWithin(uint64_t a, uint64_t b, uint64_t c, uint64_t limit) {
  if (a == 0 || b == 0 || c == 0) return true;
  return a <= limit / b / c;
}

// The residues of the weights, each at its offset (the rest zero).
void placeWeights(uint32_t* values, uint64_t length, const WeightedOffset* entries,
                  uint32_t entryCount, const PrimeField& field) {
  std::fill(values, values + length, 0u);
  for (uint32_t e = 0; e < entryCount; ++e) {
    values[entries[e].offset] =
        field.add(values[entries[e].offset], field.residue(entries[e].weight));
  }
}

// The residues of the source folded onto size places (the rest zero).
void placeFoldedSource(uint32_t* values, uint64_t length, const WaveSample& source, uint32_t size,
                       const PrimeField& field) {
  std::fill(values, values + length, 0u);
  uint32_t prime = field.prime();
  uint32_t sampleCount = source.sampleCount;
  for (uint32_t lap = 0; lap < sampleCount; lap += std::min(size, sampleCount - lap)) {
    const int16_t* samples = source.samples + lap;
    uint32_t count = std::min(size, sampleCount - lap);
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t s = static_cast<uint32_t>(int32_t{samples[j]}) + (samples[j] < 0 ? prime : 0u);
      uint32_t sum = values[j] + s;
      values[j] = sum >= prime ? sum - prime : sum;
    }
  }
}

// The steps of a convolution, counted for its checkpoint: each stage of a transform is one, and so
// is each pass over the values between them.
class ConvolutionSteps {
 public:
  ConvolutionSteps(Checkpoint* checkpoint, int log, int primeCount)
      : checkpoint_(checkpoint),
        total_(static_cast<uint64_t>(primeCount) * (3 * static_cast<uint64_t>(log) + 3) + 1) {}

  void step() { reachCheckpoint(checkpoint_, ++done_, total_); }

  // The next `stages` steps, as a transform reaches them.
  CheckpointPart transform(int stages) {
    CheckpointPart part(checkpoint_, done_, total_);
    done_ += static_cast<uint64_t>(stages);
    return part;
  }

 private:
  Checkpoint* checkpoint_;
  uint64_t total_;
  uint64_t done_ = 0;
};

void forward(uint32_t* values, int log, const PrimeField& field, ConvolutionSteps& steps) {
  CheckpointPart part = steps.transform(log);
  forwardTransform(values, log, field, &part);
}

// The circular convolution of the weights and the folded source modulo one prime: result[k] for
// k below size, left in the first size places of folded.
void convolveModulo(uint32_t* weights, uint32_t* folded, int log, uint32_t size,
                    const PrimeField& field, ConvolutionSteps& steps) {
  uint64_t length = uint64_t{1} << log;
  forward(weights, log, field, steps);
  forward(folded, log, field, steps);
  // multiply() divides by R once; the second factor also divides by the length and puts that R
  // back, so the inverse transform ends with the plain convolution.
  uint32_t inverseLength =
      field.power(static_cast<uint32_t>(length % field.prime()), field.prime() - 2u);
  uint32_t scale = field.toMontgomery(field.toMontgomery(inverseLength));
  for (uint64_t k = 0; k < length; ++k) {
    folded[k] = field.multiply(field.multiply(weights[k], folded[k]), scale);
  }
  steps.step();
  {
    CheckpointPart part = steps.transform(log);
    inverseTransform(folded, log, field, &part);
  }
  // The plain convolution is shorter than size + size; its part past size goes round again.
  uint64_t end = std::min(length, uint64_t{2} * size);
  for (uint64_t k = size; k < end; ++k) {
    folded[k - size] = field.add(folded[k - size], folded[k]);
  }
  steps.step();
}

}  // namespace

ConvolutionShape convolutionShape(const WeightedOffset* entries, uint32_t entryCount,
                                  uint32_t sampleCount, uint32_t size) {
  ConvolutionShape shape;
  if (entryCount == 0 || sampleCount == 0 || size == 0) return shape;

  uint64_t needed =
      (size & (size - 1)) == 0 ? size : uint64_t{size} + std::min(sampleCount, size) - 1;
  int log = 0;
  while ((uint64_t{1} << log) < needed) ++log;
  if (log > MAX_LOG) return shape;

  uint64_t totalWeight = 0;
  for (uint32_t e = 0; e < entryCount; ++e) {
    int64_t w = entries[e].weight;
    totalWeight += static_cast<uint64_t>(w < 0 ? -w : w);
  }
  uint64_t laps = sampleCount / size + (sampleCount % size != 0 ? 1 : 0);
  if (productWithin(totalWeight, SAMPLE_MAGNITUDE, laps, ONE_PRIME_LIMIT)) {
    shape.primeCount = 1;
  } else if (productWithin(totalWeight, SAMPLE_MAGNITUDE, laps, TWO_PRIME_LIMIT)) {
    shape.primeCount = 2;
  } else {
    return shape;
  }

  shape.log = log;
  shape.scratchBytes = (uint64_t{2} << log) * sizeof(uint32_t) +
                       (shape.primeCount == 2 ? uint64_t{size} * sizeof(uint32_t) : 0);
  shape.possible = shape.scratchBytes <= SCRATCH_PER_CELL_BYTES * size;
  return shape;
}

uint64_t convolutionCost(const ConvolutionShape& shape, uint32_t sampleCount) {
  // Measured on x86-64: a butterfly of the transform costs about as much as 16 cell additions of
  // the vector loops (three transforms of length / 2 * log butterflies: 25 a place and level),
  // and folding a sample into residues about 5.
  uint64_t length = uint64_t{1} << shape.log;
  uint64_t perPrime = 25 * length * static_cast<uint64_t>(shape.log) + 5 * uint64_t{sampleCount};
  return perPrime * static_cast<uint64_t>(shape.primeCount);
}

bool mixByConvolution(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
                      MixBuffer& buffer, Checkpoint* checkpoint) {
  uint32_t size = buffer.size;
  ConvolutionShape shape = convolutionShape(entries, entryCount, source.sampleCount, size);
  if (!shape.possible) return false;
  uint64_t length = uint64_t{1} << shape.log;
  ScratchBlock<uint32_t> weights(length);
  ScratchBlock<uint32_t> folded(length);
  ScratchBlock<uint32_t> firstResidues(shape.primeCount == 2 ? size : 0);
  if (!weights.obtained() || !folded.obtained()) return false;
  if (shape.primeCount == 2 && !firstResidues.obtained()) return false;

  uint32_t* cells = reinterpret_cast<uint32_t*>(buffer.cells);
  placeWeights(weights.data(), length, entries, entryCount, FIRST_TRANSFORM_FIELD);
  ConvolutionSteps steps(checkpoint, shape.log, shape.primeCount);
  placeFoldedSource(folded.data(), length, source, size, FIRST_TRANSFORM_FIELD);
  steps.step();
  convolveModulo(weights.data(), folded.data(), shape.log, size, FIRST_TRANSFORM_FIELD, steps);

  if (shape.primeCount == 1) {
    uint32_t prime = FIRST_TRANSFORM_FIELD.prime();
    for (uint32_t k = 0; k < size; ++k) {
      uint32_t r = folded.data()[k];
      // The integer is r or r - p; modulo 2^32 that is r or r - p as 32-bit words.
      cells[k] += r <= ONE_PRIME_LIMIT ? r : r - prime;
    }
    steps.step();
    return true;
  }

  std::copy(folded.data(), folded.data() + size, firstResidues.data());
  placeWeights(weights.data(), length, entries, entryCount, SECOND_TRANSFORM_FIELD);
  placeFoldedSource(folded.data(), length, source, size, SECOND_TRANSFORM_FIELD);
  steps.step();
  convolveModulo(weights.data(), folded.data(), shape.log, size, SECOND_TRANSFORM_FIELD, steps);

  // Garner: x = r1 + p1 * t with t = (r2 - r1) / p1 modulo p2, so 0 <= x < p1 * p2.
  uint64_t p1 = FIRST_TRANSFORM_FIELD.prime();
  uint64_t p2 = SECOND_TRANSFORM_FIELD.prime();
  uint64_t inverseP1 = SECOND_TRANSFORM_FIELD.power(static_cast<uint32_t>(p1 % p2), p2 - 2);
  for (uint32_t k = 0; k < size; ++k) {
    uint64_t r1 = firstResidues.data()[k];
    uint64_t r2 = folded.data()[k];
    uint64_t t = (r2 + p2 - r1 % p2) % p2 * inverseP1 % p2;
    uint64_t x = r1 + p1 * t;
    // x stands for x or x - M; modulo 2^32 the low words are all that count.
    uint64_t wrapped = x <= TWO_PRIME_LIMIT ? x : x - TWO_PRIME_MODULUS;
    cells[k] += static_cast<uint32_t>(wrapped);
  }
  steps.step();
  return true;
}
