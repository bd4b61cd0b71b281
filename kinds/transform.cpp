// transform.cpp - decimal products by a number-theoretic transform; see
// transform.h for the coefficient split and the bound that keeps it exact.
//
// Arithmetic modulo P is in Montgomery form with R = 2^64 for the twiddle
// factors only: the coefficients go in as plain residues, so a butterfly's
// product with a twiddle wR gives the plain product, the pointwise
// products leave one factor R^-1, and the final scaling by n^-1 R^2 (in
// Montgomery form) removes it. The forward transform is decimation in
// frequency (natural order in, bit-reversed out), the inverse decimation in
// time (bit-reversed in, natural out), so no permutation pass is needed.
#include "kinds/transform.h"

#include <vector>

#include "runtime/assertion.h"

namespace {

using u128 = unsigned __int128;

constexpr uint64_t P = 4179340454199820289ull; // 29 * 2^57 + 1
constexpr uint64_t GENERATOR = 3;
constexpr int MAX_LOG = 57;

constexpr uint64_t inverse_mod_2_64(uint64_t p) {
  uint64_t x = p; // p * x = 1 mod 2^3; each step doubles the correct bits
  for (int i = 0; i < 6; i++) x *= 2 - p * x;
  return x;
}
constexpr uint64_t P_INV_NEG = (uint64_t)0 - inverse_mod_2_64(P);
static_assert(P * inverse_mod_2_64(P) == 1, "Montgomery inverse");

// t R^-1 mod P for t < P 2^64.
inline uint64_t redc(u128 t) {
  uint64_t m = (uint64_t)t * P_INV_NEG;
  uint64_t u = (uint64_t)((t + (u128)m * P) >> 64);
  return u >= P ? u - P : u;
}
inline uint64_t mont_mul(uint64_t a, uint64_t b) { return redc((u128)a * b); }
inline uint64_t add_mod(uint64_t a, uint64_t b) {
  uint64_t s = a + b;
  return s >= P ? s - P : s;
}
inline uint64_t sub_mod(uint64_t a, uint64_t b) {
  return a >= b ? a - b : a + P - b;
}

uint64_t pow_mod(uint64_t b, uint64_t e) {
  uint64_t r = 1;
  b %= P;
  while (e) {
    if (e & 1) r = (uint64_t)((u128)r * b % P);
    b = (uint64_t)((u128)b * b % P);
    e >>= 1;
  }
  return r;
}

inline uint64_t to_mont(uint64_t a) {
  return (uint64_t)(((u128)a << 64) % P);
}

// Twiddles for transforms up to the longest made so far: entries [h, 2h)
// hold w^j (j < h) for w a primitive 2h-th root of unity, in Montgomery
// form; the inverse table holds the inverse powers.
struct Twiddles {
  std::vector<uint64_t> fwd, inv;
  size_t size = 0;
};

Twiddles &twiddles_for(size_t n) {
  static Twiddles t;
  if (t.size >= n) return t;
  t.fwd.assign(n, 0);
  t.inv.assign(n, 0);
  for (size_t h = 1; h < n; h *= 2) {
    int log = __builtin_ctzll(2 * h);
    uint64_t w = pow_mod(GENERATOR, (P - 1) >> log);
    uint64_t wi = pow_mod(w, P - 2);
    uint64_t x = 1, xi = 1;
    for (size_t j = 0; j < h; j++) {
      t.fwd[h + j] = to_mont(x);
      t.inv[h + j] = to_mont(xi);
      x = (uint64_t)((u128)x * w % P);
      xi = (uint64_t)((u128)xi * wi % P);
    }
  }
  t.size = n;
  return t;
}

void forward(uint64_t *a, size_t n, const uint64_t *w) {
  for (size_t h = n / 2; h >= 1; h /= 2) {
    for (size_t i = 0; i < n; i += 2 * h) {
      uint64_t *x = a + i, *y = a + i + h;
      const uint64_t *wh = w + h;
      for (size_t j = 0; j < h; j++) {
        uint64_t u = x[j], v = y[j];
        x[j] = add_mod(u, v);
        y[j] = mont_mul(sub_mod(u, v), wh[j]);
      }
    }
  }
}

void inverse(uint64_t *a, size_t n, const uint64_t *w) {
  for (size_t h = 1; h < n; h *= 2) {
    for (size_t i = 0; i < n; i += 2 * h) {
      uint64_t *x = a + i, *y = a + i + h;
      const uint64_t *wh = w + h;
      for (size_t j = 0; j < h; j++) {
        uint64_t u = x[j], v = mont_mul(y[j], wh[j]);
        x[j] = add_mod(u, v);
        y[j] = sub_mod(u, v);
      }
    }
  }
}

constexpr uint64_t POW10[19] = {1ull,
                                10ull,
                                100ull,
                                1000ull,
                                10000ull,
                                100000ull,
                                1000000ull,
                                10000000ull,
                                100000000ull,
                                1000000000ull,
                                10000000000ull,
                                100000000000ull,
                                1000000000000ull,
                                10000000000000ull,
                                100000000000000ull,
                                1000000000000000ull,
                                10000000000000000ull,
                                100000000000000000ull,
                                1000000000000000000ull};
constexpr int LIMB_DIGITS = 18;

// The coefficients of base 10^d (d < 18) of n limbs, least significant
// first; returns how many were written.
size_t split_limbs(uint64_t *c, const uint64_t *a, size_t n, int d) {
  size_t k = 0;
  uint64_t pending = 0; // the low digits of a coefficient begun
  int have = 0;         // how many digits it has
  for (size_t i = 0; i < n; i++) {
    uint64_t x = a[i];
    int left = LIMB_DIGITS;
    if (have > 0) {
      int need = d - have; // at most d - 1 < 18
      c[k++] = pending + (x % POW10[need]) * POW10[have];
      x /= POW10[need];
      left -= need;
    }
    for (; left >= d; left -= d) {
      c[k++] = x % POW10[d];
      x /= POW10[d];
    }
    pending = x;
    have = left;
  }
  if (have > 0) c[k++] = pending;
  return k;
}

// Packs m coefficients of base 10^d, each below 10^d, into r's limbs
// (rn of them, high ones zero).
void pack_limbs(uint64_t *r, size_t rn, const uint64_t *c, size_t m, int d) {
  size_t i = 0;
  uint64_t limb = 0;
  int at = 0; // digits of the limb filled
  for (size_t k = 0; k < m && i < rn; k++) {
    uint64_t v = c[k];
    if (at + d < LIMB_DIGITS) {
      limb += v * POW10[at];
      at += d;
      continue;
    }
    int fit = LIMB_DIGITS - at;
    r[i++] = limb + (v % POW10[fit]) * POW10[at];
    limb = v / POW10[fit];
    at = d - fit;
  }
  if (i < rn) r[i++] = limb;
  else brem_assert(limb == 0);
  for (; i < rn; i++) r[i] = 0;
}

} // namespace

void dec_mul_transform(uint64_t *r, const uint64_t *a, size_t an,
                       const uint64_t *b, size_t bn) {
  brem_assert(an > 0 && bn > 0);
  size_t shorter = an < bn ? an : bn;
  brem_assert(shorter <= TRANSFORM_MAX_LIMBS);
  // Coefficients of 7 digits while the shorter operand's count of them
  // times (10^7)^2 stays below P, else of 6 digits.
  int d = shorter * LIMB_DIGITS <= 7 * TRANSFORM_SEVEN_DIGIT_COEFFICIENTS ? 7
                                                                         : 6;
  size_t ca = (an * LIMB_DIGITS + d - 1) / d, cb = (bn * LIMB_DIGITS + d - 1) / d;
  size_t n = 1;
  while (n < ca + cb) n *= 2;
  brem_assert(__builtin_ctzll(n) <= MAX_LOG);
  Twiddles &t = twiddles_for(n);
  std::vector<uint64_t> x(n, 0), y(n, 0);
  size_t wa = split_limbs(x.data(), a, an, d);
  size_t wb = split_limbs(y.data(), b, bn, d);
  brem_assert(wa <= ca && wb <= cb);
  forward(x.data(), n, t.fwd.data());
  forward(y.data(), n, t.fwd.data());
  for (size_t i = 0; i < n; i++) x[i] = mont_mul(x[i], y[i]); // x y R^-1
  inverse(x.data(), n, t.inv.data());
  // n^-1 R^2 in Montgomery form scales by n^-1 R; then the carries.
  uint64_t scale = to_mont(
      (uint64_t)((u128)pow_mod(n % P, P - 2) * to_mont(1) % P));
  size_t m = wa + wb;
  uint64_t carry = 0;
  for (size_t i = 0; i < m; i++) {
    uint64_t v = mont_mul(x[i], scale) + carry; // below 2^63
    carry = v / POW10[d];
    x[i] = v - carry * POW10[d];
  }
  brem_assert(carry == 0);
  pack_limbs(r, an + bn, x.data(), m, d);
}
