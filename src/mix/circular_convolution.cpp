#include "mix/circular_convolution.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mix/number_theoretic_transform.h"
#include "mix/parallel_sections.h"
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

// The linear passes over the values go in pieces of this many places, a task each.
constexpr uint32_t PIECE = uint32_t{1} << 14;

// Laps of the source whose sum of 16-bit samples a 32-bit word holds exactly.
constexpr uint32_t EXACT_LAPS = 65536;

uint32_t piecesOf(uint64_t places) { return static_cast<uint32_t>((places + PIECE - 1) / PIECE); }

// The residue of an exact sum of at most EXACT_LAPS samples: |sum| is at most 2^31, and p more
// than 2^30, so one more step may be needed either way.
uint32_t residueOf(int32_t sum, uint32_t p) {
  uint32_t r = sum < 0 ? static_cast<uint32_t>(sum) + p : static_cast<uint32_t>(sum);
  if (sum < 0 && r >= p) r += p;
  return r >= p ? r - p : r;
}

// Where a fold goes: its residues modulo one prime, for the places below size (and zeros past size
// up to the piece's end, when zeroPast).
struct FoldOutput {
  uint32_t* values;
  uint32_t prime;
  bool zeroPast;
};

// The residues of the source folded onto size places, for the places from first on below end,
// into each output (one, or one for each prime, so that the source is read once). Each place's
// laps are summed in 32-bit words, exactly for up to EXACT_LAPS laps at a time, and the sums taken
// modulo the primes.
// Returns the sum of the squares of the piece's exact sums, or a negative number where they are
// not known (more than EXACT_LAPS laps).
double foldPiece(const FoldOutput* outputs, int outputCount, uint32_t first, uint32_t end,
                 const WaveSample& source, uint32_t size) {
  uint32_t live = first < size ? std::min(end, size) - first : 0;
  for (int o = 0; o < outputCount; ++o) {
    if (outputs[o].zeroPast)
      std::fill(outputs[o].values + first + live, outputs[o].values + end, 0u);
  }
  if (live == 0) return 0;
  uint32_t sampleCount = source.sampleCount;
  if (first >= sampleCount) {
    // No sample reaches these places.
    for (int o = 0; o < outputCount; ++o) {
      std::fill(outputs[o].values + first, outputs[o].values + first + live, 0u);
    }
    return 0;
  }
  double squares = 0;
  int32_t sums[PIECE];
  bool firstGroup = true;
  for (uint64_t group = first; group < sampleCount; group += uint64_t{EXACT_LAPS} * size) {
    std::fill(sums, sums + live, 0);
    const bool onlyGroup = firstGroup && group + uint64_t{EXACT_LAPS} * size >= sampleCount;
    uint64_t groupEnd = std::min<uint64_t>(sampleCount, group + uint64_t{EXACT_LAPS} * size);
    for (uint64_t lap = group; lap < groupEnd; lap += size) {
      const int16_t* samples = source.samples + lap;
      uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(live, groupEnd - lap));
      for (uint32_t j = 0; j < count; ++j) sums[j] += samples[j];
    }
    if (onlyGroup) {
      for (uint32_t j = 0; j < live; ++j) squares += double(sums[j]) * double(sums[j]);
    } else {
      squares = -1;
    }
    for (int o = 0; o < outputCount; ++o) {
      uint32_t* values = outputs[o].values + first;
      const uint32_t p = outputs[o].prime;
      if (firstGroup) {
        for (uint32_t j = 0; j < live; ++j) values[j] = residueOf(sums[j], p);
      } else {
        for (uint32_t j = 0; j < live; ++j) {
          uint32_t sum = values[j] + residueOf(sums[j], p);
          values[j] = sum >= p ? sum - p : sum;
        }
      }
    }
    firstGroup = false;
  }
  return squares;
}

// Whether one prime holds every sum after all, judged from the fold: by Cauchy and Schwarz no
// cell's sum is larger than the square root of (the weights' squares summed times the fold's
// squares summed), which is often far below the total weight times the largest lap sum that the
// shape had to assume. The sums of squares come in doubles, each within a relative 2^-26 or so of
// the true ones; the limit is lowered by far more than that.
bool onePrimeHolds(const WeightedOffset* entries, uint32_t entryCount, double foldSquares) {
  if (foldSquares < 0) return false;
  double weightSquares = 0;
  for (uint32_t e = 0; e < entryCount; ++e) {
    double w = static_cast<double>(entries[e].weight);
    weightSquares += w * w;
  }
  const double limit = static_cast<double>(ONE_PRIME_LIMIT);
  return weightSquares * foldSquares <= limit * limit * (1 - 1e-6);
}

// The steps of a convolution, counted for its checkpoint: each section of its passes is one.
class ConvolutionSteps {
 public:
  ConvolutionSteps(Checkpoint* checkpoint, uint64_t total)
      : checkpoint_(checkpoint), total_(total) {}

  void step() { reachCheckpoint(checkpoint_, ++done_, total_); }

  // Less work turned out to be left: total steps in all (not below those done).
  void setTotal(uint64_t total) { total_ = std::max(total, done_); }

  // The next `steps` steps, as a transform reaches them.
  CheckpointPart part(uint64_t steps) {
    CheckpointPart result(checkpoint_, done_, total_);
    done_ += steps;
    return result;
  }

 private:
  Checkpoint* checkpoint_;
  uint64_t total_;
  uint64_t done_ = 0;
};

// One convolution's passes over its values, with their sections.
struct ConvolutionPasses {
  ConvolutionPasses(uint64_t length, uint32_t size, uint32_t sampleCount, int primeCount,
                    const KernelSettings& kernels)
      : fold(piecesOf(length),
             // the laps of a piece, and its residues
             std::min<uint64_t>(PIECE, length) * (uint64_t{sampleCount} / size + 4) /
                 ADDITIONS_PER_UNIT,
             kernels),
        clear(piecesOf(length), std::min<uint64_t>(PIECE, length) / ADDITIONS_PER_UNIT, kernels),
        swap(piecesOf(length), std::min<uint64_t>(PIECE, length) / ADDITIONS_PER_UNIT, kernels),
        pointwise(piecesOf(length), 4 * PIECE, kernels),
        wrap(piecesOf(std::min<uint64_t>(length, uint64_t{2} * size) - size), PIECE, kernels),
        finish(piecesOf(size), PIECE * static_cast<uint64_t>(primeCount), kernels) {}

  Sections fold;
  Sections clear;
  Sections swap;
  Sections pointwise;
  Sections wrap;
  Sections finish;
};

}  // namespace

int convolutionPrimes(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
                      uint32_t size) {
  ConvolutionShape shape = convolutionShape(entries, entryCount, source.sampleCount, size);
  if (!shape.possible) return 0;
  if (shape.primeCount == 1) return 1;
  if (source.sampleCount > uint64_t{EXACT_LAPS} * size) return 2;
  std::vector<int64_t> sums(size, 0);
  for (uint32_t i = 0; i < source.sampleCount; ++i) sums[i % size] += source.samples[i];
  double squares = 0;
  for (int64_t sum : sums) squares += static_cast<double>(sum) * static_cast<double>(sum);
  return onePrimeHolds(entries, entryCount, squares) ? 1 : 2;
}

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

uint64_t convolutionCost(const ConvolutionShape& shape, uint32_t sampleCount,
                         const KernelSettings& kernels) {
  // Measured on x86-64, in cell additions of the runs' vector loops: a value through one stage
  // of the AVX2 transforms costs about 1.5 of them (3 transforms of length * log each), of the
  // portable ones about 8; folding a sample into residues about 1.
  uint64_t length = uint64_t{1} << shape.log;
  uint64_t stageCost = kernels.useAvx2() ? 3 : 16;
  uint64_t perPrime =
      stageCost * 3 * length * static_cast<uint64_t>(shape.log) / 2 + uint64_t{sampleCount};
  return perPrime * static_cast<uint64_t>(shape.primeCount);
}

bool mixByConvolution(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
                      MixBuffer& buffer, const KernelSettings& kernels, Checkpoint* checkpoint) {
  uint32_t size = buffer.size;
  ConvolutionShape shape = convolutionShape(entries, entryCount, source.sampleCount, size);
  if (!shape.possible) return false;
  const uint64_t length = uint64_t{1} << shape.log;
  bool twoPrimes = shape.primeCount == 2;
  ScratchBlock<uint32_t> weights(length);
  ScratchBlock<uint32_t> folded(length);
  ScratchBlock<uint32_t> firstResidues(twoPrimes ? size : 0);
  if (!weights.obtained() || !folded.obtained()) return false;
  if (twoPrimes && !firstResidues.obtained()) return false;
  const PrimeField* fields[2] = {&FIRST_TRANSFORM_FIELD, &SECOND_TRANSFORM_FIELD};
  TransformPlan firstPlan(shape.log, FIRST_TRANSFORM_FIELD, kernels);
  TransformPlan secondPlan(twoPrimes ? shape.log : 0, SECOND_TRANSFORM_FIELD, kernels);
  TransformPlan* plans[2] = {&firstPlan, &secondPlan};
  if (!firstPlan.obtained() || !secondPlan.obtained()) return false;

  // The blocks come zeroed but not yet in memory: the first touch of each page costs a fault.
  // Taken here, on one thread, the faults do not queue behind each other as the threads' would, and
  // none of them is taken twice (a page first read and then written).
  std::memset(weights.data(), 0, length * sizeof(uint32_t));
  std::memset(folded.data(), 0, length * sizeof(uint32_t));
  ConvolutionPasses passes(length, size, source.sampleCount, shape.primeCount, kernels);
  // Per prime: three transforms, the products and the wrap. The first also folds the source (for
  // both primes at once); the second clears the first one's weights and swaps its fold in for the
  // first one's results. Then the cells.
  uint64_t perPrime = 3 * firstPlan.checkpoints() + passes.pointwise.count() + passes.wrap.count();
  uint64_t total = perPrime * static_cast<uint64_t>(shape.primeCount) + passes.fold.count() +
                   passes.finish.count() +
                   (twoPrimes ? passes.clear.count() + passes.swap.count() : 0);
  ConvolutionSteps steps(checkpoint, total);
  auto step = [&steps] { steps.step(); };

  int primeCount = shape.primeCount;
  for (int prime = 0; prime < primeCount; ++prime) {
    const PrimeField& field = *fields[prime];
    TransformPlan& plan = *plans[prime];
    const FieldWords words = field.words();
    uint32_t* w = weights.data();
    uint32_t* f = folded.data();
    // The blocks come zeroed; the second prime finds the first one's values in them.
    if (prime == 1) {
      passes.clear.run(
          kernels,
          [&](uint32_t piece, uint32_t) {
            uint64_t first = uint64_t{piece} * PIECE;
            std::fill(w + first, w + std::min<uint64_t>(length, first + PIECE), 0u);
          },
          step);
    }
    for (uint32_t e = 0; e < entryCount; ++e) {
      w[entries[e].offset] = field.add(w[entries[e].offset], field.residue(entries[e].weight));
    }
    if (prime == 0) {
      const FoldOutput outputs[2] = {{f, FIRST_TRANSFORM_FIELD.prime(), true},
                                     {firstResidues.data(), SECOND_TRANSFORM_FIELD.prime(), false}};
      std::vector<double> pieceSquares(passes.fold.items);
      passes.fold.run(
          kernels,
          [&](uint32_t piece, uint32_t) {
            uint32_t first = piece * PIECE;
            uint32_t end =
                static_cast<uint32_t>(std::min<uint64_t>(length, uint64_t{first} + PIECE));
            pieceSquares[piece] = foldPiece(outputs, twoPrimes ? 2 : 1, first, end, source, size);
          },
          step);
      if (twoPrimes) {
        double foldSquares = 0;
        for (double squares : pieceSquares) {
          foldSquares = squares < 0 || foldSquares < 0 ? -1 : foldSquares + squares;
        }
        if (onePrimeHolds(entries, entryCount, foldSquares)) {
          twoPrimes = false;
          primeCount = 1;
          steps.setTotal(perPrime + passes.fold.count() + passes.finish.count());
        }
      }
    } else {
      // The fold modulo the second prime, kept beside the first prime's values, changes places
      // with the first prime's results; past size the values are cleared.
      uint32_t* kept = firstResidues.data();
      passes.swap.run(
          kernels,
          [&](uint32_t piece, uint32_t) {
            uint64_t first = uint64_t{piece} * PIECE;
            uint64_t end = std::min<uint64_t>(length, first + PIECE);
            uint64_t live = std::min<uint64_t>(end, size);
            for (uint64_t k = first; k < live; ++k) std::swap(f[k], kept[k]);
            std::fill(f + std::max(first, live), f + end, 0u);
          },
          step);
    }
    {
      CheckpointPart part = steps.part(plan.checkpoints());
      plan.forward(w, &part);
    }
    {
      CheckpointPart part = steps.part(plan.checkpoints());
      plan.forward(f, &part);
    }
    // The first product divides by 2^32, the second by 2^32 and the length and puts the 2^64
    // back, so that the inverse transform ends with the plain convolution.
    uint32_t inverseLength =
        field.power(static_cast<uint32_t>(length % field.prime()), field.prime() - 2u);
    uint32_t scale = field.toMontgomery(field.toMontgomery(inverseLength));
    uint32_t scaleCompanion = scale * words.inverse;
    passes.pointwise.run(
        kernels,
        [&](uint32_t piece, uint32_t) {
          uint64_t first = uint64_t{piece} * PIECE;
          uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(PIECE, length - first));
          plan.kernels().multiplyPointwise(f + first, w + first, count, scale, scaleCompanion,
                                           words);
        },
        step);
    {
      CheckpointPart part = steps.part(plan.checkpoints());
      plan.inverse(f, &part);
    }
    // The plain convolution is shorter than size + size; its part past size goes round again.
    uint64_t end = std::min(length, uint64_t{2} * size);
    passes.wrap.run(
        kernels,
        [&](uint32_t piece, uint32_t) {
          uint64_t first = size + uint64_t{piece} * PIECE;
          uint64_t last = std::min(end, first + PIECE);
          for (uint64_t k = first; k < last; ++k) f[k - size] = field.add(f[k - size], f[k]);
        },
        step);
  }

  uint32_t* cells = reinterpret_cast<uint32_t*>(buffer.cells);
  const uint32_t* residues = folded.data();
  if (!twoPrimes) {
    const uint32_t prime = FIRST_TRANSFORM_FIELD.prime();
    passes.finish.run(
        kernels,
        [&](uint32_t piece, uint32_t) {
          uint32_t first = piece * PIECE;
          uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t{first} + PIECE));
          for (uint32_t k = first; k < last; ++k) {
            uint32_t r = residues[k];
            // The integer is r or r - p; modulo 2^32 that is r or r - p as 32-bit words.
            cells[k] += r <= ONE_PRIME_LIMIT ? r : r - prime;
          }
        },
        step);
    return true;
  }

  // Garner: x = r1 + p1 * t with t = (r2 - r1) / p1 modulo p2, so 0 <= x < p1 * p2.
  const uint32_t p1 = FIRST_TRANSFORM_FIELD.prime();
  const uint32_t p2 = SECOND_TRANSFORM_FIELD.prime();
  const FieldWords second = SECOND_TRANSFORM_FIELD.words();
  const uint32_t inverseP1 =
      SECOND_TRANSFORM_FIELD.toMontgomery(SECOND_TRANSFORM_FIELD.power(p1 % p2, p2 - 2u));
  const uint32_t inverseP1Companion = inverseP1 * second.inverse;
  const uint32_t* first = firstResidues.data();
  passes.finish.run(
      kernels,
      [&](uint32_t piece, uint32_t) {
        uint32_t begin = piece * PIECE;
        uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t{begin} + PIECE));
        for (uint32_t k = begin; k < last; ++k) {
          uint32_t r1 = first[k];
          uint32_t r1ModP2 = r1 >= p2 ? r1 - p2 : r1;
          uint32_t r2 = residues[k];
          uint32_t difference = r2 >= r1ModP2 ? r2 - r1ModP2 : r2 + p2 - r1ModP2;
          uint32_t t = montgomeryProduct(difference, inverseP1, inverseP1Companion, p2);
          uint64_t x = r1 + uint64_t{p1} * t;
          // x stands for x or x - M; modulo 2^32 the low words are all that count.
          uint64_t wrapped = x <= TWO_PRIME_LIMIT ? x : x - TWO_PRIME_MODULUS;
          cells[k] += static_cast<uint32_t>(wrapped);
        }
      },
      step);
  return true;
}
