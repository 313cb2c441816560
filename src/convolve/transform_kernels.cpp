#include "convolve/transform_kernels.h"

#include <cstddef>

namespace {

uint32_t addModulo(uint32_t a, uint32_t b, uint32_t prime) {
  uint32_t sum = a + b;
  return sum >= prime ? sum - prime : sum;
}

uint32_t subtractModulo(uint32_t a, uint32_t b, uint32_t prime) {
  return a >= b ? a - b : a + prime - b;
}

// Decimation in frequency: stages from the whole length down to pairs, each butterfly
// (u, v) -> (u + v, (u - v) * w); u - v + p stays below 2^32 as p is below 2^31.
void rowForward(uint32_t* values, int log, StageTwiddles twiddles, FieldWords field) {
  const size_t length = size_t{1} << log;
  const uint32_t p = field.prime;
  for (size_t half = length / 2; half >= 1; half /= 2) {
    const uint32_t* roots = twiddles.roots + half;
    const uint32_t* companions = twiddles.companions + half;
    for (size_t start = 0; start < length; start += 2 * half) {
      uint32_t* low = values + start;
      uint32_t* high = low + half;
      for (size_t j = 0; j < half; ++j) {
        uint32_t u = low[j];
        uint32_t v = high[j];
        low[j] = addModulo(u, v, p);
        high[j] = montgomeryProduct(u - v + p, roots[j], companions[j], p);
      }
    }
  }
}

// Decimation in time, the stages of rowForward undone in the reverse order, each butterfly
// (u, v) -> (u + v * w, u - v * w) with the inverse roots.
void rowInverse(uint32_t* values, int log, StageTwiddles twiddles, FieldWords field) {
  const size_t length = size_t{1} << log;
  const uint32_t p = field.prime;
  for (size_t half = 1; half < length; half *= 2) {
    const uint32_t* roots = twiddles.roots + half;
    const uint32_t* companions = twiddles.companions + half;
    for (size_t start = 0; start < length; start += 2 * half) {
      uint32_t* low = values + start;
      uint32_t* high = low + half;
      for (size_t j = 0; j < half; ++j) {
        uint32_t u = low[j];
        uint32_t t = montgomeryProduct(high[j], roots[j], companions[j], p);
        low[j] = addModulo(u, t, p);
        high[j] = subtractModulo(u, t, p);
      }
    }
  }
}

// The same butterflies between whole rows of COLUMN_WIDTH values, one twiddle a row pair.
void columnsForward(uint32_t* block, uint32_t rowStride, int log, StageTwiddles twiddles,
                    FieldWords field) {
  const size_t rows = size_t{1} << log;
  const uint32_t p = field.prime;
  for (size_t half = rows / 2; half >= 1; half /= 2) {
    for (size_t start = 0; start < rows; start += 2 * half) {
      for (size_t j = 0; j < half; ++j) {
        uint32_t* low = block + (start + j) * rowStride;
        uint32_t* high = low + half * rowStride;
        uint32_t root = twiddles.roots[half + j];
        uint32_t companion = twiddles.companions[half + j];
        for (uint32_t c = 0; c < COLUMN_WIDTH; ++c) {
          uint32_t u = low[c];
          uint32_t v = high[c];
          low[c] = addModulo(u, v, p);
          high[c] = montgomeryProduct(u - v + p, root, companion, p);
        }
      }
    }
  }
}

void columnsInverse(uint32_t* block, uint32_t rowStride, int log, StageTwiddles twiddles,
                    FieldWords field) {
  const size_t rows = size_t{1} << log;
  const uint32_t p = field.prime;
  for (size_t half = 1; half < rows; half *= 2) {
    for (size_t start = 0; start < rows; start += 2 * half) {
      for (size_t j = 0; j < half; ++j) {
        uint32_t* low = block + (start + j) * rowStride;
        uint32_t* high = low + half * rowStride;
        uint32_t root = twiddles.roots[half + j];
        uint32_t companion = twiddles.companions[half + j];
        for (uint32_t c = 0; c < COLUMN_WIDTH; ++c) {
          uint32_t u = low[c];
          uint32_t t = montgomeryProduct(high[c], root, companion, p);
          low[c] = addModulo(u, t, p);
          high[c] = subtractModulo(u, t, p);
        }
      }
    }
  }
}

// Eight chains of powers, each stepped by root^8: the steps of one chain wait on each other, those
// of eight do not. count is a multiple of 8.
void multiplyByPowers(uint32_t* values, uint32_t count, uint32_t root, uint32_t first,
                      FieldWords field) {
  const uint32_t p = field.prime;
  const uint32_t rootCompanion = root * field.inverse;
  uint32_t powers[8];
  powers[0] = first;
  for (int i = 1; i < 8; ++i) powers[i] = montgomeryProduct(powers[i - 1], root, rootCompanion, p);
  uint32_t step = root;  // squared three times: root^8
  for (int i = 0; i < 3; ++i) step = montgomeryProduct(step, step, step * field.inverse, p);
  const uint32_t stepCompanion = step * field.inverse;
  for (uint32_t c = 0; c < count; c += 8) {
    for (int i = 0; i < 8; ++i) {
      values[c + i] = montgomeryProduct(values[c + i], powers[i], powers[i] * field.inverse, p);
      powers[i] = montgomeryProduct(powers[i], step, stepCompanion, p);
    }
  }
}

void multiplyPointwise(uint32_t* values, const uint32_t* other, uint32_t count, FieldWords field) {
  const uint32_t p = field.prime;
  for (uint32_t k = 0; k < count; ++k) {
    values[k] = montgomeryProduct(values[k], other[k], other[k] * field.inverse, p);
  }
}

const TransformKernels PORTABLE_KERNELS = {
    0, rowForward, rowInverse, columnsForward, columnsInverse, multiplyByPowers, multiplyPointwise,
};

}  // namespace

const TransformKernels& portableTransformKernels() { return PORTABLE_KERNELS; }

const TransformKernels& transformKernels(platform::VectorUnits vectors, int rowLog) {
  const TransformKernels* avx2 = avx2TransformKernels();
  if (vectors.avx2 && avx2 != nullptr && rowLog >= avx2->minimumRowLog) return *avx2;
  return portableTransformKernels();
}
