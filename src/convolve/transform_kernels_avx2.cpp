// The AVX2 transform kernels: the portable kernels' butterflies on eight residues at once
// (avx2_target.h says how they are built and when they run).
#include "convolve/transform_kernels.h"
#include "platform/avx2_target.h"

#if LOOPMIX_AVX2_BUILT

#include <immintrin.h>

#include <cstddef>

namespace {

struct Field {
  __m256i prime;
  __m256i inverse;
};

LOOPMIX_AVX2_INLINE Field splat(FieldWords field) {
  return Field{_mm256_set1_epi32(static_cast<int>(field.prime)),
               _mm256_set1_epi32(static_cast<int>(field.inverse))};
}

LOOPMIX_AVX2_INLINE __m256i load(const uint32_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

LOOPMIX_AVX2_INLINE void store(uint32_t* at, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

LOOPMIX_AVX2_INLINE __m256i broadcast(uint32_t value) {
  return _mm256_set1_epi32(static_cast<int>(value));
}

// s below 2p, to below p: s - p wraps past s exactly when s is below p.
LOOPMIX_AVX2_INLINE __m256i reduceOnce(__m256i s, const Field& f) {
  return _mm256_min_epu32(s, _mm256_sub_epi32(s, f.prime));
}

LOOPMIX_AVX2_INLINE __m256i addModulo(__m256i a, __m256i b, const Field& f) {
  return reduceOnce(_mm256_add_epi32(a, b), f);
}

// a - b, or a - b + p where that wrapped.
LOOPMIX_AVX2_INLINE __m256i subtractModulo(__m256i a, __m256i b, const Field& f) {
  __m256i d = _mm256_sub_epi32(a, b);
  return _mm256_min_epu32(d, _mm256_add_epi32(d, f.prime));
}

// montgomeryProduct lane by lane. The products of the even lanes come from the low words of each
// 64-bit half, those of the odd lanes from the high words shifted down; each leaves its high half
// in the odd word, where the two differences are taken and put together.
LOOPMIX_AVX2_INLINE __m256i montgomery(__m256i a, __m256i w, __m256i wOdd, __m256i companion,
                                       const Field& f) {
  __m256i m = _mm256_mullo_epi32(a, companion);
  __m256i productEven = _mm256_mul_epu32(a, w);
  __m256i productOdd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), wOdd);
  __m256i reductionEven = _mm256_mul_epu32(m, f.prime);
  __m256i reductionOdd = _mm256_mul_epu32(_mm256_srli_epi64(m, 32), f.prime);
  __m256i even = _mm256_srli_epi64(_mm256_sub_epi32(productEven, reductionEven), 32);
  __m256i odd = _mm256_sub_epi32(productOdd, reductionOdd);
  __m256i r = _mm256_blend_epi32(even, odd, 0xAA);
  return _mm256_min_epu32(r, _mm256_add_epi32(r, f.prime));
}

// With eight twiddles, one a lane.
LOOPMIX_AVX2_INLINE __m256i montgomery(__m256i a, __m256i w, __m256i companion, const Field& f) {
  return montgomery(a, w, _mm256_srli_epi64(w, 32), companion, f);
}

// With one twiddle in every lane, whose odd words are its even ones.
LOOPMIX_AVX2_INLINE __m256i montgomeryBroadcast(__m256i a, __m256i w, __m256i companion,
                                                const Field& f) {
  return montgomery(a, w, w, companion, f);
}

// (u, v) -> (u + v, (u - v) * w), w broadcast.
LOOPMIX_AVX2_INLINE void frequencyButterfly(__m256i& u, __m256i& v, __m256i w, __m256i companion,
                                            const Field& f) {
  __m256i sum = addModulo(u, v, f);
  v = montgomeryBroadcast(_mm256_add_epi32(_mm256_sub_epi32(u, v), f.prime), w, companion, f);
  u = sum;
}

// (u, v) -> (u + v * w, u - v * w), w broadcast.
LOOPMIX_AVX2_INLINE void timeButterfly(__m256i& u, __m256i& v, __m256i w, __m256i companion,
                                       const Field& f) {
  __m256i t = montgomeryBroadcast(v, w, companion, f);
  v = subtractModulo(u, t, f);
  u = addModulo(u, t, f);
}

// Butterflies whose twiddle is 1.
LOOPMIX_AVX2_INLINE void plainButterfly(__m256i& u, __m256i& v, const Field& f) {
  __m256i sum = addModulo(u, v, f);
  v = subtractModulo(u, v, f);
  u = sum;
}

LOOPMIX_AVX2_INLINE void transpose(__m256i* r) {
  __m256i t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  __m256i u[8];
  for (int i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
}

struct Twiddle {
  __m256i root;
  __m256i companion;
};

LOOPMIX_AVX2_INLINE Twiddle twiddleAt(StageTwiddles twiddles, size_t index) {
  return Twiddle{broadcast(twiddles.roots[index]), broadcast(twiddles.companions[index])};
}

// The last three stages of a row (halves 4, 2 and 1) on eight runs of eight values: transposed, so
// that each vector holds one place of the eight runs and the butterflies go between whole
// vectors; the runs stay transposed, which is this kernel set's own order.
LOOPMIX_AVX2 void lastStagesForward(uint32_t* values, size_t length, StageTwiddles twiddles,
                                    const Field& f) {
  const Twiddle w8[4] = {twiddleAt(twiddles, 4), twiddleAt(twiddles, 5), twiddleAt(twiddles, 6),
                         twiddleAt(twiddles, 7)};
  const Twiddle w4 = twiddleAt(twiddles, 3);
  for (size_t start = 0; start < length; start += 64) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) r[i] = load(values + start + 8 * i);
    transpose(r);
    plainButterfly(r[0], r[4], f);
    for (int j = 1; j < 4; ++j) frequencyButterfly(r[j], r[j + 4], w8[j].root, w8[j].companion, f);
    for (int q = 0; q < 8; q += 4) {
      plainButterfly(r[q], r[q + 2], f);
      frequencyButterfly(r[q + 1], r[q + 3], w4.root, w4.companion, f);
    }
    for (int q = 0; q < 8; q += 2) plainButterfly(r[q], r[q + 1], f);
    for (int i = 0; i < 8; ++i) store(values + start + 8 * i, r[i]);
  }
}

LOOPMIX_AVX2 void firstStagesInverse(uint32_t* values, size_t length, StageTwiddles twiddles,
                                     const Field& f) {
  const Twiddle w8[4] = {twiddleAt(twiddles, 4), twiddleAt(twiddles, 5), twiddleAt(twiddles, 6),
                         twiddleAt(twiddles, 7)};
  const Twiddle w4 = twiddleAt(twiddles, 3);
  for (size_t start = 0; start < length; start += 64) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) r[i] = load(values + start + 8 * i);
    for (int q = 0; q < 8; q += 2) plainButterfly(r[q], r[q + 1], f);
    for (int q = 0; q < 8; q += 4) {
      plainButterfly(r[q], r[q + 2], f);
      timeButterfly(r[q + 1], r[q + 3], w4.root, w4.companion, f);
    }
    plainButterfly(r[0], r[4], f);
    for (int j = 1; j < 4; ++j) timeButterfly(r[j], r[j + 4], w8[j].root, w8[j].companion, f);
    transpose(r);
    for (int i = 0; i < 8; ++i) store(values + start + 8 * i, r[i]);
  }
}

LOOPMIX_AVX2 void rowForward(uint32_t* values, int log, StageTwiddles twiddles, FieldWords field) {
  const Field f = splat(field);
  const size_t length = size_t{1} << log;
  for (size_t half = length / 2; half >= 8; half /= 2) {
    for (size_t start = 0; start < length; start += 2 * half) {
      uint32_t* low = values + start;
      uint32_t* high = low + half;
      for (size_t j = 0; j < half; j += 8) {
        __m256i u = load(low + j);
        __m256i v = load(high + j);
        __m256i w = load(twiddles.roots + half + j);
        __m256i companion = load(twiddles.companions + half + j);
        store(low + j, addModulo(u, v, f));
        __m256i difference = _mm256_add_epi32(_mm256_sub_epi32(u, v), f.prime);
        store(high + j, montgomery(difference, w, companion, f));
      }
    }
  }
  lastStagesForward(values, length, twiddles, f);
}

LOOPMIX_AVX2 void rowInverse(uint32_t* values, int log, StageTwiddles twiddles, FieldWords field) {
  const Field f = splat(field);
  const size_t length = size_t{1} << log;
  firstStagesInverse(values, length, twiddles, f);
  for (size_t half = 8; half < length; half *= 2) {
    for (size_t start = 0; start < length; start += 2 * half) {
      uint32_t* low = values + start;
      uint32_t* high = low + half;
      for (size_t j = 0; j < half; j += 8) {
        __m256i u = load(low + j);
        __m256i w = load(twiddles.roots + half + j);
        __m256i companion = load(twiddles.companions + half + j);
        __m256i t = montgomery(load(high + j), w, companion, f);
        store(low + j, addModulo(u, t, f));
        store(high + j, subtractModulo(u, t, f));
      }
    }
  }
}

// A row of a column block: its two vectors.
struct BlockRow {
  __m256i a;
  __m256i b;
};

// The row that begins at value `at` of the block.
LOOPMIX_AVX2_INLINE BlockRow loadRow(const uint32_t* block, size_t at) {
  return BlockRow{load(block + at), load(block + at + 8)};
}

LOOPMIX_AVX2_INLINE void storeRow(uint32_t* block, size_t at, const BlockRow& r) {
  store(block + at, r.a);
  store(block + at + 8, r.b);
}

LOOPMIX_AVX2_INLINE void frequencyButterfly(BlockRow& u, BlockRow& v, const Twiddle& w,
                                            const Field& f) {
  frequencyButterfly(u.a, v.a, w.root, w.companion, f);
  frequencyButterfly(u.b, v.b, w.root, w.companion, f);
}

LOOPMIX_AVX2_INLINE void timeButterfly(BlockRow& u, BlockRow& v, const Twiddle& w, const Field& f) {
  timeButterfly(u.a, v.a, w.root, w.companion, f);
  timeButterfly(u.b, v.b, w.root, w.companion, f);
}

// Down the columns two stages at a time (radix 4): rows a, b, c, d at j, j + q, j + 2q, j + 3q of a
// run of 4q rows go through the stage of half 2q, (a, c) and (b, d), then that of half q, (a, b)
// and (c, d), while they are in registers. With an odd number of stages the first is done alone.
LOOPMIX_AVX2 void columnsForward(uint32_t* block, uint32_t rowStride, int log,
                                 StageTwiddles twiddles, FieldWords field) {
  const Field f = splat(field);
  const size_t rows = size_t{1} << log;
  size_t half = rows / 2;
  if (log % 2 == 1) {
    for (size_t j = 0; j < half; ++j) {
      BlockRow u = loadRow(block, (j)*rowStride);
      BlockRow v = loadRow(block, (j + half) * rowStride);
      frequencyButterfly(u, v, twiddleAt(twiddles, half + j), f);
      storeRow(block, (j)*rowStride, u);
      storeRow(block, (j + half) * rowStride, v);
    }
    half /= 2;
  }
  for (; half >= 2; half /= 4) {
    const size_t q = half / 2;
    for (size_t start = 0; start < rows; start += 2 * half) {
      for (size_t j = 0; j < q; ++j) {
        BlockRow a = loadRow(block, (start + j) * rowStride);
        BlockRow b = loadRow(block, (start + j + q) * rowStride);
        BlockRow c = loadRow(block, (start + j + half) * rowStride);
        BlockRow d = loadRow(block, (start + j + half + q) * rowStride);
        frequencyButterfly(a, c, twiddleAt(twiddles, half + j), f);
        frequencyButterfly(b, d, twiddleAt(twiddles, half + j + q), f);
        Twiddle inner = twiddleAt(twiddles, q + j);
        frequencyButterfly(a, b, inner, f);
        frequencyButterfly(c, d, inner, f);
        storeRow(block, (start + j) * rowStride, a);
        storeRow(block, (start + j + q) * rowStride, b);
        storeRow(block, (start + j + half) * rowStride, c);
        storeRow(block, (start + j + half + q) * rowStride, d);
      }
    }
  }
}

LOOPMIX_AVX2 void columnsInverse(uint32_t* block, uint32_t rowStride, int log,
                                 StageTwiddles twiddles, FieldWords field) {
  const Field f = splat(field);
  const size_t rows = size_t{1} << log;
  size_t half = 2;
  for (; 2 * half <= rows; half *= 4) {
    const size_t q = half / 2;
    for (size_t start = 0; start < rows; start += 2 * half) {
      for (size_t j = 0; j < q; ++j) {
        BlockRow a = loadRow(block, (start + j) * rowStride);
        BlockRow b = loadRow(block, (start + j + q) * rowStride);
        BlockRow c = loadRow(block, (start + j + half) * rowStride);
        BlockRow d = loadRow(block, (start + j + half + q) * rowStride);
        Twiddle inner = twiddleAt(twiddles, q + j);
        timeButterfly(a, b, inner, f);
        timeButterfly(c, d, inner, f);
        timeButterfly(a, c, twiddleAt(twiddles, half + j), f);
        timeButterfly(b, d, twiddleAt(twiddles, half + j + q), f);
        storeRow(block, (start + j) * rowStride, a);
        storeRow(block, (start + j + q) * rowStride, b);
        storeRow(block, (start + j + half) * rowStride, c);
        storeRow(block, (start + j + half + q) * rowStride, d);
      }
    }
  }
  if (log % 2 == 1) {
    half = rows / 2;
    for (size_t j = 0; j < half; ++j) {
      BlockRow u = loadRow(block, (j)*rowStride);
      BlockRow v = loadRow(block, (j + half) * rowStride);
      timeButterfly(u, v, twiddleAt(twiddles, half + j), f);
      storeRow(block, (j)*rowStride, u);
      storeRow(block, (j + half) * rowStride, v);
    }
  }
}

// Eight chains of powers, each of eight places, stepped by root^64: the steps of one chain wait
// on each other (a product takes some twenty cycles to come), those of eight do not, so that
// the products go at the rate the multipliers take them.
constexpr int POWER_CHAINS = 8;

LOOPMIX_AVX2 void multiplyByPowers(uint32_t* values, uint32_t count, uint32_t root,
                                   uint32_t firstFactor, FieldWords field) {
  const Field f = splat(field);
  const uint32_t p = field.prime;
  const uint32_t rootCompanion = root * field.inverse;
  uint32_t first[16];
  first[0] = firstFactor;
  for (int i = 1; i < 16; ++i) {
    first[i] = montgomeryProduct(first[i - 1], root, rootCompanion, p);
  }
  // root^16 by squaring root four times, then root^32 and root^64.
  uint32_t square = root;
  for (int i = 0; i < 4; ++i) square = montgomeryProduct(square, square, square * field.inverse, p);
  uint32_t steps[3] = {square, 0, 0};
  for (int i = 1; i < 3; ++i) {
    steps[i] = montgomeryProduct(steps[i - 1], steps[i - 1], steps[i - 1] * field.inverse, p);
  }
  __m256i chains[POWER_CHAINS];
  chains[0] = load(first);
  chains[1] = load(first + 8);
  for (int i = 0; i < 2; ++i) {
    // Chains 2 and 3 from 0 and 1 by root^16, then 4 to 7 from 0 to 3 by root^32.
    const int from = 2 << i;
    const __m256i step = broadcast(steps[i]);
    const __m256i stepCompanion = broadcast(steps[i] * field.inverse);
    for (int j = 0; j < from; ++j) {
      chains[from + j] = montgomeryBroadcast(chains[j], step, stepCompanion, f);
    }
  }
  const __m256i stepRoot = broadcast(steps[2]);
  const __m256i stepCompanion = broadcast(steps[2] * field.inverse);
  uint32_t c = 0;
  for (; c + 8 * POWER_CHAINS <= count; c += 8 * POWER_CHAINS) {
    for (int i = 0; i < POWER_CHAINS; ++i) {
      uint32_t* at = values + c + 8 * i;
      const __m256i companion = _mm256_mullo_epi32(chains[i], f.inverse);
      store(at, montgomery(load(at), chains[i], companion, f));
      chains[i] = montgomeryBroadcast(chains[i], stepRoot, stepCompanion, f);
    }
  }
  // The chains hold the powers from c on, eight places each.
  for (int i = 0; c < count; c += 8, ++i) {
    const __m256i companion = _mm256_mullo_epi32(chains[i], f.inverse);
    store(values + c, montgomery(load(values + c), chains[i], companion, f));
  }
}

LOOPMIX_AVX2 void multiplyPointwise(uint32_t* values, const uint32_t* other, uint32_t count,
                                    FieldWords field) {
  const Field f = splat(field);
  uint32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256i b = load(other + k);
    store(values + k, montgomery(load(values + k), b, _mm256_mullo_epi32(b, f.inverse), f));
  }
  for (; k < count; ++k) {
    values[k] = montgomeryProduct(values[k], other[k], other[k] * field.inverse, field.prime);
  }
}

const TransformKernels AVX2_KERNELS = {
    6, rowForward, rowInverse, columnsForward, columnsInverse, multiplyByPowers, multiplyPointwise,
};

}  // namespace

const TransformKernels* avx2TransformKernels() { return &AVX2_KERNELS; }

#else

const TransformKernels* avx2TransformKernels() { return nullptr; }

#endif
