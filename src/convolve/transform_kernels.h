// The inner loops of the number-theoretic transform (number_theoretic_transform.h): the portable
// ones, and on x86-64 the same in AVX2, eight residues at a time. Both give the same residues;
// only the order that a row's forward transform leaves (and its inverse takes) is each kernel
// set's own.
//
// Residues are plain (0..p-1); twiddle factors are in Montgomery form (x * 2^32 mod p), each with
// its companion (the factor times p^-1 modulo 2^32), so that a product needs no more than two
// 32 x 32-bit multiplications and one of their low halves:
//   montgomery(a, w) = (hi(a * w) - hi(m * p)) mod p with m = a * companion(w) modulo 2^32,
// which is a * w / 2^32 modulo p, exactly, for any 32-bit a and w below p: the low halves of a * w
// and m * p are equal, so their difference is a multiple of 2^32, and both high halves are below p.
#ifndef LOOPMIX_CONVOLVE_TRANSFORM_KERNELS_H_
#define LOOPMIX_CONVOLVE_TRANSFORM_KERNELS_H_

#include <cstdint>

#include "platform/machine.h"

// The prime and its inverse modulo 2^32.
struct FieldWords {
  uint32_t prime;
  uint32_t inverse;
};

// The twiddle factors of the stages of a radix-2 transform of 2^log values: entry h + j (for each
// half h = 1, 2, 4, ..., 2^(log-1) and j below h) holds w^j for w a root of unity of order 2h, or
// its inverse, in Montgomery form; companions beside them.
struct StageTwiddles {
  const uint32_t* roots;
  const uint32_t* companions;
};

// The column kernels work on this many columns at a time, in blocks whose rows lie rowStride
// values apart (at least COLUMN_WIDTH).
inline constexpr uint32_t COLUMN_WIDTH = 16;

struct TransformKernels {
  // Rows of 2^log values, at least 2^minimumRowLog: forward takes natural order and leaves the
  // transform in the kernels' own order; inverse takes that order and gives natural order back,
  // times 2^log. Decimation in frequency and in time.
  int minimumRowLog;
  void (*rowForward)(uint32_t* values, int log, StageTwiddles twiddles, FieldWords field);
  void (*rowInverse)(uint32_t* values, int log, StageTwiddles twiddles, FieldWords field);
  // The transforms down each of COLUMN_WIDTH columns of a block of 2^log rows: forward from natural
  // to bit-reversed order of the rows, inverse back (times 2^log).
  void (*columnsForward)(uint32_t* block, uint32_t rowStride, int log, StageTwiddles twiddles,
                         FieldWords field);
  void (*columnsInverse)(uint32_t* block, uint32_t rowStride, int log, StageTwiddles twiddles,
                         FieldWords field);
  // values[c] times first times root^c / 2^32 for c below count, a multiple of 8 (root and first
  // in Montgomery form: first is 2^32 modulo p for the powers alone).
  void (*multiplyByPowers)(uint32_t* values, uint32_t count, uint32_t root, uint32_t first,
                           FieldWords field);
  // values[k] times other[k] / 2^32, for k below count.
  void (*multiplyPointwise)(uint32_t* values, const uint32_t* other, uint32_t count,
                            FieldWords field);
};

const TransformKernels& portableTransformKernels();

// The AVX2 kernels, or null where they are not built in (processors other than x86-64). Only to
// be used where the machine's vector units have AVX2.
const TransformKernels* avx2TransformKernels();

// The fastest kernels that the vector units allow for rows of 2^rowLog values.
const TransformKernels& transformKernels(platform::VectorUnits vectors, int rowLog);

// a * w / 2^32 modulo p for any 32-bit a and w below p (companion: w * p^-1 modulo 2^32).
inline uint32_t montgomeryProduct(uint32_t a, uint32_t w, uint32_t companion, uint32_t prime) {
  uint32_t m = a * companion;
  uint32_t high = static_cast<uint32_t>((uint64_t{a} * w) >> 32);
  uint32_t r = high - static_cast<uint32_t>((uint64_t{m} * prime) >> 32);
  // r lies in -(p-1)..p-1; as a 32-bit word a negative one is at least 2^32 - p, past p.
  return r >= prime ? r + prime : r;
}

#endif  // LOOPMIX_CONVOLVE_TRANSFORM_KERNELS_H_
