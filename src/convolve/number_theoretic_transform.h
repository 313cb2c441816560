// The number-theoretic transform: the discrete Fourier transform over the integers modulo a prime
// p with p - 1 divisible by a large power of two, so that roots of unity of every power-of-two
// order up to that one exist and every step is exact. Convolutions become pointwise products.
//
// Arithmetic is Montgomery's with R = 2^32, on primes below 2^31 so that a sum of two residues
// still fits in 32 bits. Values are kept as plain residues 0..p-1; only the twiddle factors and
// the constants held here are in Montgomery form (x * R mod p), so multiplying a residue by one of
// them gives a plain residue again.
#ifndef LOOPMIX_CONVOLVE_NUMBER_THEORETIC_TRANSFORM_H_
#define LOOPMIX_CONVOLVE_NUMBER_THEORETIC_TRANSFORM_H_

#include <cstdint>

#include "convolve/checkpoint.h"
#include "convolve/transform_kernels.h"
#include "platform/machine.h"
#include "platform/parallel_sections.h"
#include "platform/scratch_block.h"

class PrimeField {
 public:
  // prime below 2^31 with 2^maxLog dividing prime - 1; generator a primitive root modulo prime.
  constexpr PrimeField(uint32_t prime, uint32_t generator, int maxLog)
      : prime_(prime),
        maxLog_(maxLog),
        negInverse_(negatedInverse(prime)),
        rSquared_(static_cast<uint32_t>(((uint64_t{1} << 32) % prime) *
                                        ((uint64_t{1} << 32) % prime) % prime)),
        generator_(generator) {}

  constexpr uint32_t prime() const { return prime_; }
  // What the kernels need of the field: the prime and its inverse modulo 2^32.
  FieldWords words() const { return FieldWords{prime_, 0u - negInverse_}; }
  int maxLog() const { return maxLog_; }

  uint32_t add(uint32_t a, uint32_t b) const {
    uint32_t sum = a + b;
    return sum >= prime_ ? sum - prime_ : sum;
  }
  uint32_t subtract(uint32_t a, uint32_t b) const { return a >= b ? a - b : a + prime_ - b; }

  // a * b / R modulo p, for a and b below p. With b in Montgomery form this is a * b modulo p.
  uint32_t multiply(uint32_t a, uint32_t b) const { return reduce(uint64_t{a} * b); }

  uint32_t toMontgomery(uint32_t a) const { return multiply(a, rSquared_); }
  uint32_t power(uint32_t base, uint64_t exponent) const;  // plain residues in and out

  // A root of unity of order 2^log (log at most maxLog), in Montgomery form; inverse gives its
  // inverse.
  uint32_t rootOfUnity(int log, bool inverse) const;

  // The residue of a signed integer.
  uint32_t residue(int64_t value) const {
    int64_t r = value % static_cast<int64_t>(prime_);
    return static_cast<uint32_t>(r < 0 ? r + prime_ : r);
  }

 private:
  // t / R modulo p for t below p * R: adding the multiple of p that clears the low 32 bits.
  uint32_t reduce(uint64_t t) const {
    uint32_t m = static_cast<uint32_t>(t) * negInverse_;
    uint32_t u = static_cast<uint32_t>((t + uint64_t{m} * prime_) >> 32);
    return u >= prime_ ? u - prime_ : u;
  }

  // -1/p modulo 2^32 by Newton's iteration (each step doubles the correct low bits).
  static constexpr uint32_t negatedInverse(uint32_t p) {
    uint32_t inverse = p;  // right in the low 3 bits, as p is odd
    for (int i = 0; i < 4; ++i) inverse *= 2u - p * inverse;
    return 0u - inverse;
  }

  uint32_t prime_;
  int maxLog_;
  uint32_t negInverse_;
  uint32_t rSquared_;
  uint32_t generator_;
};

// The two fields the mix's convolutions use: primes below 2^31 of the form k * 2^m + 1, each
// with a primitive root.
inline constexpr PrimeField FIRST_TRANSFORM_FIELD(2013265921u, 31u, 27);   // 15 * 2^27 + 1
inline constexpr PrimeField SECOND_TRANSFORM_FIELD(1811939329u, 13u, 26);  // 27 * 2^26 + 1

// Forward and inverse transforms of 2^log residues in one field, with the tables and scratch they
// need, computed by the kernels that the machine's vector units allow (transform_kernels.h) and
// shared out over its threads.
//
// Up to 2^(FOUR_STEP_LOG - 1) values are transformed as one row. Longer ones are taken as a matrix
// of 2^rowLog rows of 2^columnLog values (Bailey's four steps), rowLog one less than the smaller
// half of log up to 2^22 values and the smaller half beyond: first a transform down each column, a
// block of up to 64 columns at a time, copied out into a contiguous block so that its rows do not
// fall on the same cache sets; then each row is multiplied by the powers w^(k c) of the transform's
// root w (k the column transform's frequency at that row, c the place in the row) and transformed
// along. The inverse undoes the steps in the reverse order. Each pass over the matrix goes through
// the memory once, and every column block and row is a task for the threads.
//
// forward takes natural order and leaves the transform in an order of the plan's own, which
// inverse takes back to natural order, times 2^log (it does not divide by the length). Pointwise
// products between the two need no reordering; the order may differ between plans of other
// settings, so a convolution makes one plan for both ways.
class TransformPlan {
 public:
  static constexpr int FOUR_STEP_LOG = 13;

  TransformPlan(int log, const PrimeField& field, const platform::Machine& machine);
  TransformPlan(const TransformPlan&) = delete;
  TransformPlan& operator=(const TransformPlan&) = delete;

  // Whether the memory for the tables and the scratch was had; a plan without it must not be used.
  bool obtained() const;

  // The checkpoints that forward and inverse each reach, after each section of their work, with
  // the sections done of this number.
  uint64_t checkpoints() const;

  void forward(uint32_t* values, Checkpoint* checkpoint = nullptr);
  void inverse(uint32_t* values, Checkpoint* checkpoint = nullptr);

  // A cyclic convolution with a transform made by forward: forward, the product of each place
  // with kernel's times scale / 2^64 (scale in Montgomery form), and inverse, the same residues
  // as the three one after another. Each row goes through its forward transform, the product and
  // its inverse at once, while it is in the cache, so that the rows take one pass over the memory
  // and one share of the threads' work where the three took three; the scale comes with the
  // inverse's twiddle factors, so that each place takes one product more, not two.
  void convolve(uint32_t* values, const uint32_t* kernel, uint32_t scale,
                Checkpoint* checkpoint = nullptr);
  // The same on the calling thread alone, with the column block of thread (below the machine's
  // threads), so that each of the machine's threads can convolve values of its own at once.
  void convolveAlone(uint32_t* values, const uint32_t* kernel, uint32_t scale, uint32_t thread);
  // The checkpoints that convolve reaches.
  uint64_t convolveCheckpoints() const;

  const TransformKernels& kernels() const { return *kernels_; }

 private:
  void fillStageTwiddles(int log, bool inverse, uint32_t* roots, uint32_t* companions) const;
  StageTwiddles twiddles(int which) const;
  const uint32_t* rowRoots(bool inverse) const;
  // Each pass reaches the checkpoint after each of its sections, with done counted up of total.
  void passColumns(uint32_t* values, bool inverse, Checkpoint* checkpoint, uint64_t& done,
                   uint64_t total);
  void passRows(uint32_t* values, bool inverse, Checkpoint* checkpoint, uint64_t& done,
                uint64_t total);
  // One task of each pass: a group of columns through the thread's block, and one row.
  void transformColumns(uint32_t* values, bool inverse, uint32_t group, uint32_t thread);
  // scale (Montgomery form) multiplies the inverse's values: the field's 1 for the transform alone.
  void transformRow(uint32_t* values, bool inverse, uint32_t row, uint32_t scale) const;
  // The product's factors, for the row pass of a convolution.
  struct Product {
    const uint32_t* kernel;
    uint32_t scale;
  };
  void convolveRow(uint32_t* values, const Product& product, uint32_t row) const;
  void passConvolvedRows(uint32_t* values, const Product& product, Checkpoint* checkpoint,
                         uint64_t& done, uint64_t total);
  platform::Sections columnSections() const;
  platform::Sections rowSections(bool convolved) const;

  int rowLog_;     // log of the number of rows (0 for one row)
  int columnLog_;  // log of the values in a row
  const PrimeField& field_;
  FieldWords words_;
  uint32_t one_;  // the field's 1 in Montgomery form
  platform::Machine machine_;
  const TransformKernels* kernels_;
  // Stage twiddles and companions: the rows' forward and inverse, the columns' forward and
  // inverse, 2^columnLog or 2^rowLog entries each; then the rows' roots w^k, forward and inverse.
  platform::ScratchBlock<uint32_t> tables_;
  platform::ScratchBlock<uint32_t>
      columnBlocks_;  // one block of 2^rowLog x COLUMN_WIDTH for each thread
};

#endif  // LOOPMIX_CONVOLVE_NUMBER_THEORETIC_TRANSFORM_H_
