#include "convolve/circular_convolution.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "convolve/number_theoretic_transform.h"
#include "convolve/pieces.h"
#include "platform/fresh_memory.h"
#include "platform/parallel_sections.h"
#include "platform/scratch_block.h"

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

// Laps of the source whose sum of 16-bit samples a 32-bit word holds exactly.
constexpr uint32_t EXACT_LAPS = 65536;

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
                 const int16_t* samples, uint32_t sampleCount, uint32_t size) {
  uint32_t live = first < size ? std::min(end, size) - first : 0;
  for (int o = 0; o < outputCount; ++o) {
    if (outputs[o].zeroPast)
      std::fill(outputs[o].values + first + live, outputs[o].values + end, 0u);
  }
  if (live == 0) return 0;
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
      const int16_t* lapSamples = samples + lap;
      uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(live, groupEnd - lap));
      for (uint32_t j = 0; j < count; ++j) sums[j] += lapSamples[j];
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
// The bound meets each place of the fold once, so it needs each offset once: n entries of weight w
// at one offset count n w^2 here, where their sums take (n w)^2. Only offsets in rising order, as
// merged plans have them, are judged; entries in any other order keep the primes the shape took.
bool onePrimeHolds(const WeightedOffset* entries, uint32_t entryCount, double foldSquares) {
  if (foldSquares < 0) return false;
  double weightSquares = 0;
  for (uint32_t e = 0; e < entryCount; ++e) {
    if (e > 0 && entries[e].offset <= entries[e - 1].offset) return false;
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

using platform::Machine;
using platform::Sections;

// One convolution's passes over its values, with their sections.
struct ConvolutionPasses {
  ConvolutionPasses(uint64_t length, uint32_t size, uint32_t sampleCount, int primeCount,
                    const Machine& machine)
      : fold(piecesOf(length),
             // the laps of a piece, and its residues
             std::min<uint64_t>(PIECE, length) * (uint64_t{sampleCount} / size + 4) /
                 platform::ADDITIONS_PER_UNIT,
             machine),
        clear(piecesOf(length), std::min<uint64_t>(PIECE, length) / platform::ADDITIONS_PER_UNIT,
              machine),
        swap(piecesOf(length), std::min<uint64_t>(PIECE, length) / platform::ADDITIONS_PER_UNIT,
             machine),
        pointwise(piecesOf(length), 4 * PIECE, machine),
        wrap(piecesOf(std::min<uint64_t>(length, uint64_t{2} * size) - size), PIECE, machine),
        finish(piecesOf(size), PIECE * static_cast<uint64_t>(primeCount), machine) {}

  Sections fold;
  Sections clear;
  Sections swap;
  Sections pointwise;
  Sections wrap;
  Sections finish;
};

// One convolution of a job's weights with its source, step by step: the fold of the source (for
// both primes at once), for each prime the weights' residues, three transforms, the products and
// the wrap of the plain convolution's tail, and at last the true sums, recombined from the primes,
// added into the cells.
class Convolution {
 public:
  Convolution(const OffsetSum& sum, const ConvolutionShape& shape, const Machine& machine)
      : sum_(sum),
        machine_(machine),
        length_(uint64_t{1} << shape.log),
        primeCount_(shape.primeCount),
        weights_(length_),
        folded_(length_),
        kept_(shape.primeCount == 2 ? sum.size : 0),
        firstPlan_(shape.log, FIRST_TRANSFORM_FIELD, machine),
        secondPlan_(shape.primeCount == 2 ? shape.log : 0, SECOND_TRANSFORM_FIELD, machine),
        passes_(length_, sum.size, sum.sampleCount, shape.primeCount, machine) {}

  // Whether every block and plan was had.
  bool obtained() const {
    return weights_.obtained() && folded_.obtained() && (primeCount_ == 1 || kept_.obtained()) &&
           firstPlan_.obtained() && secondPlan_.obtained();
  }

  // Adds the convolution into the cells; returns the primes it worked with.
  int run(Checkpoint* checkpoint) {
    platform::bringIn(weights_.data(), length_ * sizeof(uint32_t), machine_);
    platform::bringIn(folded_.data(), length_ * sizeof(uint32_t), machine_);
    // Per prime: three transforms, the products and the wrap. The first also folds the source;
    // the second clears the first one's weights and swaps its fold in for the first one's
    // results. Then the cells.
    ConvolutionSteps steps(checkpoint, stepsFor(primeCount_));
    foldSource(steps);
    if (primeCount_ == 2 && onePrimeHolds(sum_.entries, sum_.entryCount, foldSquares_)) {
      primeCount_ = 1;
      steps.setTotal(stepsFor(1));
    }
    convolveInField(FIRST_TRANSFORM_FIELD, firstPlan_, steps);
    if (primeCount_ == 1) {
      addOnePrime(steps);
      return 1;
    }
    takeSecondFold(steps);
    convolveInField(SECOND_TRANSFORM_FIELD, secondPlan_, steps);
    addTwoPrimes(steps);
    return 2;
  }

 private:
  uint64_t stepsFor(int primes) const {
    uint64_t perPrime =
        3 * firstPlan_.checkpoints() + passes_.pointwise.count() + passes_.wrap.count();
    uint64_t total =
        perPrime * static_cast<uint64_t>(primes) + passes_.fold.count() + passes_.finish.count();
    return primes == 2 ? total + passes_.clear.count() + passes_.swap.count() : total;
  }

  // The source folded modulo the first prime into the fold, and with two primes modulo the second
  // into the kept block, the source read once; the fold's sums of squares on the way.
  void foldSource(ConvolutionSteps& steps) {
    const FoldOutput outputs[2] = {{folded_.data(), FIRST_TRANSFORM_FIELD.prime(), true},
                                   {kept_.data(), SECOND_TRANSFORM_FIELD.prime(), false}};
    std::vector<double> pieceSquares(passes_.fold.items);
    passes_.fold.run(
        machine_,
        [&](uint32_t piece, uint32_t) {
          uint32_t first = piece * PIECE;
          uint32_t end =
              static_cast<uint32_t>(std::min<uint64_t>(length_, uint64_t{first} + PIECE));
          pieceSquares[piece] = foldPiece(outputs, primeCount_, first, end, sum_.samples,
                                          sum_.sampleCount, sum_.size);
        },
        [&] { steps.step(); });
    foldSquares_ = 0;
    for (double squares : pieceSquares) {
      foldSquares_ = squares < 0 || foldSquares_ < 0 ? -1 : foldSquares_ + squares;
    }
  }

  // The weights' residues in their block, which holds zeros (fresh, or cleared by takeSecondFold).
  void placeWeights(const PrimeField& field) {
    uint32_t* w = weights_.data();
    for (uint32_t e = 0; e < sum_.entryCount; ++e) {
      const WeightedOffset& entry = sum_.entries[e];
      w[entry.offset] = field.add(w[entry.offset], field.residue(entry.weight));
    }
  }

  // The circular convolution of the weights with the fold modulo the field's prime, left in the
  // fold's block.
  void convolveInField(const PrimeField& field, TransformPlan& plan, ConvolutionSteps& steps) {
    uint32_t* w = weights_.data();
    uint32_t* f = folded_.data();
    const FieldWords words = field.words();
    placeWeights(field);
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
        field.power(static_cast<uint32_t>(length_ % field.prime()), field.prime() - 2u);
    uint32_t scale = field.toMontgomery(field.toMontgomery(inverseLength));
    uint32_t scaleCompanion = scale * words.inverse;
    passes_.pointwise.run(
        machine_,
        [&](uint32_t piece, uint32_t) {
          uint64_t first = uint64_t{piece} * PIECE;
          uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(PIECE, length_ - first));
          plan.kernels().multiplyPointwise(f + first, w + first, count, scale, scaleCompanion,
                                           words);
        },
        [&] { steps.step(); });
    {
      CheckpointPart part = steps.part(plan.checkpoints());
      plan.inverse(f, &part);
    }
    // The plain convolution is shorter than size + size; its part past size goes round again.
    const uint32_t size = sum_.size;
    uint64_t end = std::min(length_, uint64_t{2} * size);
    passes_.wrap.run(
        machine_,
        [&](uint32_t piece, uint32_t) {
          uint64_t first = size + uint64_t{piece} * PIECE;
          uint64_t last = std::min(end, first + PIECE);
          for (uint64_t k = first; k < last; ++k) f[k - size] = field.add(f[k - size], f[k]);
        },
        [&] { steps.step(); });
  }

  // For the second prime: the weights' block cleared, and the fold modulo the second prime, kept
  // beside the first prime's values, changing places with the first prime's results (the fold's
  // block cleared past size).
  void takeSecondFold(ConvolutionSteps& steps) {
    uint32_t* w = weights_.data();
    uint32_t* f = folded_.data();
    uint32_t* kept = kept_.data();
    const uint64_t size = sum_.size;
    passes_.clear.run(
        machine_,
        [&](uint32_t piece, uint32_t) {
          uint64_t first = uint64_t{piece} * PIECE;
          std::fill(w + first, w + std::min<uint64_t>(length_, first + PIECE), 0u);
        },
        [&] { steps.step(); });
    passes_.swap.run(
        machine_,
        [&](uint32_t piece, uint32_t) {
          uint64_t first = uint64_t{piece} * PIECE;
          uint64_t end = std::min<uint64_t>(length_, first + PIECE);
          uint64_t live = std::min<uint64_t>(end, size);
          for (uint64_t k = first; k < live; ++k) std::swap(f[k], kept[k]);
          std::fill(f + std::max(first, live), f + end, 0u);
        },
        [&] { steps.step(); });
  }

  // Calls add(cells, first, last) for every piece of the cells, in the finishing sections.
  template <typename Add>
  void finishCells(ConvolutionSteps& steps, const Add& add) {
    uint32_t* cells = sum_.cells;
    const uint32_t size = sum_.size;
    passes_.finish.run(
        machine_,
        [&](uint32_t piece, uint32_t) {
          uint32_t first = piece * PIECE;
          uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t{first} + PIECE));
          add(cells, first, last);
        },
        [&] { steps.step(); });
  }

  void addOnePrime(ConvolutionSteps& steps) {
    const uint32_t* residues = folded_.data();
    const uint32_t prime = FIRST_TRANSFORM_FIELD.prime();
    finishCells(steps, [&](uint32_t* cells, uint32_t first, uint32_t last) {
      for (uint32_t k = first; k < last; ++k) {
        uint32_t r = residues[k];
        // The integer is r or r - p; modulo 2^32 that is r or r - p as 32-bit words.
        cells[k] += r <= ONE_PRIME_LIMIT ? r : r - prime;
      }
    });
  }

  // Garner: x = r1 + p1 * t with t = (r2 - r1) / p1 modulo p2, so 0 <= x < p1 * p2.
  void addTwoPrimes(ConvolutionSteps& steps) {
    const uint32_t p1 = FIRST_TRANSFORM_FIELD.prime();
    const uint32_t p2 = SECOND_TRANSFORM_FIELD.prime();
    const FieldWords second = SECOND_TRANSFORM_FIELD.words();
    const uint32_t inverseP1 =
        SECOND_TRANSFORM_FIELD.toMontgomery(SECOND_TRANSFORM_FIELD.power(p1 % p2, p2 - 2u));
    const uint32_t inverseP1Companion = inverseP1 * second.inverse;
    const uint32_t* firstResidues = kept_.data();
    const uint32_t* secondResidues = folded_.data();
    finishCells(steps, [&](uint32_t* cells, uint32_t first, uint32_t last) {
      for (uint32_t k = first; k < last; ++k) {
        uint32_t r1 = firstResidues[k];
        uint32_t r1ModP2 = r1 >= p2 ? r1 - p2 : r1;
        uint32_t r2 = secondResidues[k];
        uint32_t difference = r2 >= r1ModP2 ? r2 - r1ModP2 : r2 + p2 - r1ModP2;
        uint32_t t = montgomeryProduct(difference, inverseP1, inverseP1Companion, p2);
        uint64_t x = r1 + uint64_t{p1} * t;
        // x stands for x or x - M; modulo 2^32 the low words are all that count.
        uint64_t wrapped = x <= TWO_PRIME_LIMIT ? x : x - TWO_PRIME_MODULUS;
        cells[k] += static_cast<uint32_t>(wrapped);
      }
    });
  }

  const OffsetSum& sum_;
  const Machine& machine_;
  const uint64_t length_;
  int primeCount_;
  double foldSquares_ = 0;
  platform::ScratchBlock<uint32_t> weights_;
  platform::ScratchBlock<uint32_t> folded_;
  platform::ScratchBlock<uint32_t>
      kept_;  // the fold modulo the second prime, then the first's results
  TransformPlan firstPlan_;
  TransformPlan secondPlan_;
  ConvolutionPasses passes_;
};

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

  // The magnitudes in unsigned arithmetic (|INT64_MIN| has no int64_t), their sum saturating: a sum
  // that would wrap could pass for a small one and admit a transform that cannot hold the sums.
  uint64_t totalWeight = 0;
  for (uint32_t e = 0; e < entryCount; ++e) {
    const uint64_t w = static_cast<uint64_t>(entries[e].weight);
    const uint64_t magnitude = entries[e].weight < 0 ? 0 - w : w;
    totalWeight = magnitude > UINT64_MAX - totalWeight ? UINT64_MAX : totalWeight + magnitude;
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
                         platform::VectorUnits vectors) {
  // Measured on x86-64, in cell additions of the runs' vector loops: a value through one stage
  // of the AVX2 transforms costs about 1.5 of them (3 transforms of length * log each), of the
  // portable ones about 8; folding a sample into residues about 1.
  uint64_t length = uint64_t{1} << shape.log;
  uint64_t stageCost = vectors.avx2 && avx2TransformKernels() != nullptr ? 3 : 16;
  uint64_t perPrime =
      stageCost * 3 * length * static_cast<uint64_t>(shape.log) / 2 + uint64_t{sampleCount};
  return perPrime * static_cast<uint64_t>(shape.primeCount);
}

int addByConvolution(const OffsetSum& sum, const ConvolutionShape& shape,
                     const platform::Machine& machine, Checkpoint* checkpoint) {
  if (!shape.possible) return 0;
  Convolution convolution(sum, shape, machine);
  if (!convolution.obtained()) return 0;
  return convolution.run(checkpoint);
}
