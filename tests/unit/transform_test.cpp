// Decimal products through the transform against schoolbook.
#include <gtest/gtest.h>

#include <vector>

#include "kinds/decimal.h"
#include "kinds/transform.h"

namespace {

constexpr uint64_t BASE = DecimalBase::BASE;

Limbs random_limbs(size_t n, uint64_t seed) {
  Limbs a(n);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull | 1;
  for (size_t i = 0; i < n; i++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    a[i] = x % BASE;
  }
  return a;
}

// The product by schoolbook, row by row.
Limbs reference_product(const Limbs &a, const Limbs &b) {
  Limbs r(a.size() + b.size(), 0);
  for (size_t j = 0; j < b.size(); j++)
    r[a.size() + j] =
        limbs_addmul_1<DecimalBase>(r.data() + j, a.data(), a.size(), b[j]);
  return r;
}

Limbs transform_product(const Limbs &a, const Limbs &b) {
  Limbs r(a.size() + b.size(), 7);
  dec_mul_transform(r.data(), a.data(), a.size(), b.data(), b.size());
  return r;
}

} // namespace

TEST(Transform, AgreesWithSchoolbook) {
  struct Case {
    const char *what;
    size_t an, bn;
  };
  std::vector<Case> cases = {
      {"single limbs", 1, 1},           {"one by many", 300, 1},
      {"a power of two of coefficients", 512, 512},
      {"just past a power of two", 683, 683},
      {"unbalanced", 2000, 501},        {"odd sizes", 777, 333},
  };
  for (const Case &c : cases) {
    Limbs a = random_limbs(c.an, c.an * 31 + 1), b = random_limbs(c.bn, c.bn);
    EXPECT_EQ(transform_product(a, b), reference_product(a, b)) << c.what;
  }
}

TEST(Transform, LargestDigitsCarryThrough) {
  // All nines: every coefficient is 999999, the largest terms the
  // convolution sees, and the carries run the whole length.
  for (size_t n : {1, 2, 160, 1000, 4096}) {
    Limbs a(n, BASE - 1), b(n, BASE - 1);
    Limbs r = transform_product(a, b);
    // (B^n - 1)^2 = B^2n - 2 B^n + 1
    Limbs want(2 * n, 0);
    want[0] = 1;
    want[n] = BASE - 2;
    for (size_t i = n + 1; i < 2 * n; i++) want[i] = BASE - 1;
    EXPECT_EQ(r, want) << n;
  }
}

TEST(Transform, ProductsAboveTheThresholdMatchTheOtherMethods) {
  // dec_mul picks the transform from the threshold on; squares and powers
  // computed both ways agree.
  Limbs a = random_limbs(3 * TRANSFORM_THRESHOLD, 5);
  Limbs b = random_limbs(TRANSFORM_THRESHOLD, 6);
  Limbs want = reference_product(a, b);
  limbs_trim(want);
  EXPECT_EQ(dec_mul(a, b), want);
  Limbs c = random_limbs(TRANSFORM_THRESHOLD - 1, 7);
  Limbs want2 = reference_product(a, c);
  limbs_trim(want2);
  EXPECT_EQ(dec_mul(a, c), want2);
}

namespace {

// The value of decimal limbs modulo q.
uint64_t limbs_mod(const Limbs &a, uint64_t q) {
  unsigned __int128 r = 0;
  for (size_t i = a.size(); i-- > 0;) r = (r * BASE + a[i]) % q;
  return (uint64_t)r;
}

} // namespace

TEST(Transform, BothCoefficientSizesAgreeModuloPrimes) {
  // Seven-digit coefficients up to about 16000 limbs in the shorter
  // operand, six-digit ones beyond: products checked modulo two primes,
  // and all-nines squares against their closed form.
  for (size_t n : {5000, 15944, 15945, 17000}) {
    Limbs a = random_limbs(n, n), b = random_limbs(n + 7, n + 1);
    Limbs r = transform_product(a, b);
    for (uint64_t q : {1000000007ull, 998244353ull})
      EXPECT_EQ(limbs_mod(r, q),
                (uint64_t)((unsigned __int128)limbs_mod(a, q) *
                           limbs_mod(b, q) % q))
          << n;
    Limbs nines(n, BASE - 1);
    Limbs sq = transform_product(nines, nines);
    Limbs want(2 * n, 0);
    want[0] = 1;
    want[n] = BASE - 2;
    for (size_t i = n + 1; i < 2 * n; i++) want[i] = BASE - 1;
    EXPECT_EQ(sq, want) << n;
  }
}
