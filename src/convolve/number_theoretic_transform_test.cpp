#include "convolve/number_theoretic_transform.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/machine_dispatch.h"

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

// Lengths below and above each switch: the vector rows' shortest (2^6), one row and the four
// steps (2^12, 2^13), odd and even numbers of column stages, and lengths long enough to be shared
// out over threads.
const int LOGS[] = {0, 1, 2, 5, 6, 7, 11, 12, 13, 14, 15, 16, 18};

// Cyclic convolution by the transforms against the schoolbook sum. The second operand is dense
// for short lengths and has a few nonzero places for long ones (so the sum stays cheap); sums land
// on every place.
TEST(NumberTheoreticTransformTest, ConvolvesLikeTheSchoolbookSumEveryWay) {
  std::mt19937 random(11);
  for (const PrimeField* field : FIELDS) {
    uint64_t p = field->prime();
    for (int log : LOGS) {
      size_t n = size_t{1} << log;
      std::vector<uint32_t> a(n);
      std::vector<uint32_t> b(n, 0);
      for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint32_t>(random() % p);
      for (size_t i = 0; i < n; ++i) {
        if (log <= 8 || random() % n < 8) b[i] = static_cast<uint32_t>(random() % p);
      }
      b[n - 1] = static_cast<uint32_t>(p - 1);  // the largest residue somewhere
      std::vector<uint64_t> expected(n, 0);
      for (size_t j = 0; j < n; ++j) {
        if (b[j] == 0) continue;
        for (size_t i = 0; i < n; ++i) {
          size_t k = (i + j) & (n - 1);
          expected[k] = (expected[k] + uint64_t{a[i]} * b[j]) % p;
        }
      }

      for (const test_support::Dispatch& d : test_support::DISPATCHES) {
        SCOPED_TRACE(testing::Message() << field->prime() << " log " << log << ", " << d.what);
        test_support::DispatchedMachine dispatched(d);
        TransformPlan plan(log, *field, dispatched.machine);
        ASSERT_TRUE(plan.obtained());
        // The vector kernels take every length from their shortest row on, where the processor
        // has them.
        bool vector =
            dispatched.machine.vectors.avx2 && avx2TransformKernels() != nullptr && log >= 6;
        EXPECT_EQ(&plan.kernels() == avx2TransformKernels(), vector);
        std::vector<uint32_t> fa = a;
        std::vector<uint32_t> fb = b;
        plan.forward(fa.data());
        plan.forward(fb.data());
        uint32_t inverseLength = field->power(static_cast<uint32_t>(n % p), p - 2);
        uint32_t scale = field->toMontgomery(field->toMontgomery(inverseLength));
        plan.kernels().multiplyPointwise(fb.data(), fa.data(), static_cast<uint32_t>(n),
                                         field->words());
        plan.kernels().multiplyPointwise(fb.data(), std::vector<uint32_t>(n, scale).data(),
                                         static_cast<uint32_t>(n), field->words());
        plan.inverse(fb.data());
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(fb[k], expected[k]) << "k " << k;
        // The same in one call, shared out and on one thread with the last thread's scratch.
        for (bool alone : {false, true}) {
          std::vector<uint32_t> c = b;
          if (alone) {
            plan.convolveAlone(c.data(), fa.data(), scale, dispatched.machine.threads() - 1);
          } else {
            plan.convolve(c.data(), fa.data(), scale);
          }
          for (size_t k = 0; k < n; ++k) ASSERT_EQ(c[k], expected[k]) << "k " << k << " " << alone;
        }
      }
    }
  }
}

// The inverse undoes the forward transform, times the length, on lengths up to the longest the
// mix uses, every way: one row, and matrices whose rows are the longest that take a row stage
// more than the columns (2^22) and the shortest that take the smaller half of the stages (2^23).
TEST(NumberTheoreticTransformTest, InverseUndoesForwardEveryWay) {
  std::mt19937 random(23);
  for (int log : {3, 9, 17, 20, 22, 23}) {
    for (const PrimeField* field : FIELDS) {
      uint64_t p = field->prime();
      size_t n = size_t{1} << log;
      std::vector<uint32_t> values(n);
      for (uint32_t& v : values) v = static_cast<uint32_t>(random() % p);
      uint64_t lengthResidue = n % p;
      for (const test_support::Dispatch& d : test_support::DISPATCHES) {
        SCOPED_TRACE(testing::Message() << field->prime() << " log " << log << ", " << d.what);
        test_support::DispatchedMachine dispatched(d);
        TransformPlan plan(log, *field, dispatched.machine);
        ASSERT_TRUE(plan.obtained());
        std::vector<uint32_t> round = values;
        plan.forward(round.data());
        plan.inverse(round.data());
        for (size_t k = 0; k < n; ++k) {
          ASSERT_EQ(round[k], uint64_t{values[k]} * lengthResidue % p) << "k " << k;
        }
      }
    }
  }
}

// Keeps every report of a transform's progress.
class Reports final : public Checkpoint {
 public:
  void reached(uint64_t done, uint64_t total) override {
    EXPECT_EQ(total, expectedTotal);
    EXPECT_EQ(done, count + 1);
    ++count;
  }
  uint64_t expectedTotal = 0;
  uint64_t count = 0;
};

// Each way reaches as many checkpoints as it announced, counting up to all of them.
TEST(NumberTheoreticTransformTest, ReachesTheCheckpointsItAnnounces) {
  for (int log : {4, 13, 21}) {
    for (const test_support::Dispatch& d : test_support::DISPATCHES) {
      test_support::DispatchedMachine dispatched(d);
      TransformPlan plan(log, FIRST_TRANSFORM_FIELD, dispatched.machine);
      ASSERT_TRUE(plan.obtained());
      std::vector<uint32_t> values(size_t{1} << log, 7);
      const std::vector<uint32_t> kernel(values.size(), 5);
      enum Way { FORWARD, INVERSE, CONVOLVE };
      for (Way way : {FORWARD, INVERSE, CONVOLVE}) {
        Reports reports;
        const uint64_t announced =
            way == CONVOLVE ? plan.convolveCheckpoints() : plan.checkpoints();
        reports.expectedTotal = announced;
        if (way == INVERSE) {
          plan.inverse(values.data(), &reports);
        } else if (way == FORWARD) {
          plan.forward(values.data(), &reports);
        } else {
          plan.convolve(values.data(), kernel.data(), 1, &reports);
        }
        EXPECT_EQ(reports.count, announced) << "log " << log << ", " << d.what << ", way " << way;
      }
      if (log == 21) {
        EXPECT_GT(plan.checkpoints(), 2u) << d.what;  // long work comes in sections
      }
    }
  }
}

}  // namespace
