#include "mix/number_theoretic_transform.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const PrimeField* const FIELDS[] = {&FIRST_TRANSFORM_FIELD, &SECOND_TRANSFORM_FIELD};

TEST(PrimeFieldTest, ArithmeticAgreesWithPlainModulo) {
  std::mt19937 random(5);
  for (const PrimeField* field : FIELDS) {
    uint64_t p = field->prime();
    for (int i = 0; i < 10000; ++i) {
      uint32_t a = static_cast<uint32_t>(random() % p);
      uint32_t b = static_cast<uint32_t>(random() % p);
      ASSERT_EQ(field->add(a, b), (a + uint64_t{b}) % p);
      ASSERT_EQ(field->subtract(a, b), (a + p - b) % p);
      ASSERT_EQ(field->multiply(a, field->toMontgomery(b)), uint64_t{a} * b % p);
    }
    for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{5}, -int64_t(p), int64_t{-70000000000}}) {
      EXPECT_EQ(field->residue(v), ((v % int64_t(p)) + int64_t(p)) % int64_t(p)) << v;
    }
  }
}

// The root of order 2^log: its 2^(log-1)-th power is -1, so its order is exactly 2^log.
TEST(PrimeFieldTest, RootsOfUnityHaveTheirOrder) {
  for (const PrimeField* field : FIELDS) {
    for (int log = 1; log <= field->maxLog(); ++log) {
      for (bool inverse : {false, true}) {
        uint32_t root = field->multiply(field->rootOfUnity(log, inverse), 1);  // plain residue
        EXPECT_EQ(field->power(root, uint64_t{1} << (log - 1)), field->prime() - 1u)
            << field->prime() << " log " << log;
      }
      uint32_t product = field->multiply(field->multiply(field->rootOfUnity(log, false), 1),
                                         field->rootOfUnity(log, true));
      EXPECT_EQ(product, 1u);
    }
  }
}

// Cyclic convolution by the transforms against the schoolbook sum. The second operand is dense
// for short lengths and has a few nonzero places for long ones (so the sum stays cheap), over
// lengths with stages shorter and longer than the twiddle table.
TEST(NumberTheoreticTransformTest, ConvolvesLikeTheSchoolbookSum) {
  std::mt19937 random(11);
  for (const PrimeField* field : FIELDS) {
    uint64_t p = field->prime();
    for (int log : {0, 1, 2, 5, 8, 11, 12, 13, 15}) {
      size_t n = size_t{1} << log;
      std::vector<uint32_t> a(n);
      std::vector<uint32_t> b(n, 0);
      for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint32_t>(random() % p);
      for (size_t i = 0; i < n; ++i) {
        if (log <= 8 || random() % n < 8) b[i] = static_cast<uint32_t>(random() % p);
      }
      std::vector<uint64_t> expected(n, 0);
      for (size_t j = 0; j < n; ++j) {
        if (b[j] == 0) continue;
        for (size_t i = 0; i < n; ++i) {
          size_t k = (i + j) & (n - 1);
          expected[k] = (expected[k] + uint64_t{a[i]} * b[j]) % p;
        }
      }

      std::vector<uint32_t> fa = a;
      std::vector<uint32_t> fb = b;
      forwardTransform(fa.data(), log, *field);
      forwardTransform(fb.data(), log, *field);
      uint32_t inverseLength = field->power(static_cast<uint32_t>(n % p), p - 2);
      for (size_t k = 0; k < n; ++k) {
        fb[k] = field->multiply(field->multiply(fa[k], field->toMontgomery(fb[k])),
                                field->toMontgomery(inverseLength));
      }
      inverseTransform(fb.data(), log, *field);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_EQ(fb[k], expected[k]) << field->prime() << " log " << log << " k " << k;
      }
    }
  }
}

}  // namespace
