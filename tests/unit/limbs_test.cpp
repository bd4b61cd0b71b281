// The shared limb division, in both bases: q b + r = a with r < b, for
// operands that take the one-limb, Knuth and recursive roads and for limb
// patterns that make the quotient estimates go wrong.
#include <gtest/gtest.h>

#include "kinds/limbs.h"

namespace {

template <class B> struct LimbsDivision : ::testing::Test {};
using Bases = ::testing::Types<DecimalBase, BinaryBase>;
TYPED_TEST_SUITE(LimbsDivision, Bases);

constexpr uint64_t top_limb(u128 radix) { return (uint64_t)(radix - 1); }

// n limbs below the base, the top one not zero.
template <class B> Limbs random_limbs(uint64_t &seed, size_t n) {
  Limbs r(n);
  for (auto &l : r) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    l = (uint64_t)(((u128)seed * seed) % B::RADIX);
  }
  if (n && r.back() == 0) r.back() = 1;
  return r;
}

template <class B> void expect_division(const Limbs &a, const Limbs &b) {
  Limbs q, r, q_only, r_only;
  limbs_divmod<B>(a, b, &q, &r);
  limbs_divmod<B>(a, b, &q_only, nullptr);
  limbs_divmod<B>(a, b, nullptr, &r_only);
  EXPECT_LT(limbs_compare(r, b), 0) << a.size() << " / " << b.size();
  EXPECT_EQ(limbs_sum<B>(limbs_product<B>(q, b), r), a) << a.size() << " / " << b.size();
  EXPECT_EQ(q_only, q);
  EXPECT_EQ(r_only, r);
  for (uint64_t l : q) EXPECT_LT((u128)l, B::RADIX);
  for (uint64_t l : r) EXPECT_LT((u128)l, B::RADIX);
}

TYPED_TEST(LimbsDivision, RandomOperandsOfEveryRoad) {
  using B = TypeParam;
  uint64_t seed = 7;
  // One limb, Knuth, a dividend shorter than the divisor, and divisors past
  // the recursion threshold with quotients long enough to recurse.
  const size_t sizes[][2] = {{1, 1}, {5, 1},    {2, 2},     {3, 2},     {9, 5},
                             {3, 7}, {40, 20},  {89, 60},   {90, 60},   {200, 61},
                             {400, 130}, {1000, 333}, {1200, 600}};
  for (auto sz : sizes)
    for (int k = 0; k < 3; k++)
      expect_division<B>(random_limbs<B>(seed, sz[0]), random_limbs<B>(seed, sz[1]));
}

TYPED_TEST(LimbsDivision, EstimatesAtTheirEdges) {
  using B = TypeParam;
  const uint64_t max = top_limb(B::RADIX);
  const uint64_t half = (uint64_t)(B::RADIX / 2);
  uint64_t seed = 11;
  for (size_t n : {2, 3, 70, 130}) {
    Limbs all_max(n, max), high_max(3 * n, max);
    // Divisor tops: the smallest, just below half the base (the largest
    // scale), half the base (none in binary) and the largest.
    for (uint64_t top : {(uint64_t)1, half - 1, half, max}) {
      Limbs b = random_limbs<B>(seed, n);
      b.back() = top;
      expect_division<B>(high_max, b);
      expect_division<B>(random_limbs<B>(seed, 3 * n), b);
      // a = b (BASE^n - 1) + (b - 1), the largest remainder.
      Limbs b1 = limbs_difference<B>(b, Limbs{1});
      expect_division<B>(limbs_sum<B>(limbs_product<B>(b, all_max), b1), b);
      // A divisor of equal high limbs and zeros below, against a dividend
      // of equal high limbs: the estimate from the top limbs is too large.
      Limbs z(n, 0);
      z.back() = top;
      z[n - 2] = top;
      expect_division<B>(limbs_product<B>(z, Limbs(n, top)), z);
    }
    expect_division<B>(all_max, all_max);
    expect_division<B>(high_max, all_max);
  }
}

TYPED_TEST(LimbsDivision, OneLimbDivisor) {
  using B = TypeParam;
  uint64_t seed = 3;
  for (uint64_t d : {(uint64_t)1, (uint64_t)2, (uint64_t)10, top_limb(B::RADIX)}) {
    Limbs a = random_limbs<B>(seed, 9);
    Limbs q(a.size());
    uint64_t r = limbs_divmod_1<B>(q.data(), a.data(), a.size(), d);
    limbs_trim(q);
    Limbs rl;
    if (r) rl.push_back(r);
    EXPECT_LT(r, d);
    EXPECT_EQ(limbs_sum<B>(limbs_product<B>(q, Limbs{d}), rl), a);
  }
}

} // namespace
