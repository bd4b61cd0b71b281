// limbs.h - the limb engine under both number kinds: multi-limb natural
// numbers in a base given by a traits struct, decimal (base 10^18, the
// integers' digit strings) and binary (base 2^64, the binary numbers).
//
// Limbs: a little-endian std::vector of 64-bit words, canonical without
// high zero words (the empty vector is zero). Every limb is below the base.
//
// The kernels are written once, as templates over the base struct, whose
// members are the few steps where the bases differ: a limb sum, difference
// and multiply-add with the carry, the two-limb number hi BASE + lo, and
// the scaling that normalises a divisor. Products are schoolbook below a
// threshold and Karatsuba above it (decimal products of long operands go
// through the transform of transform.h); division is Knuth's algorithm D,
// with Burnikel-Ziegler recursion for large divisors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "kinds/transform.h"
#include "runtime/assertion.h"

using Limbs = std::vector<uint64_t>;
using u128 = unsigned __int128;

// ---------------------------------------------------------------- bases

struct DecimalBase {
  static constexpr uint64_t BASE = 1000000000000000000ull; // 10^18
  // (a + b + carry) mod BASE; carry (0 or 1) becomes the carry out.
  static inline uint64_t add(uint64_t a, uint64_t b, uint64_t &carry) {
    uint64_t s = a + b + carry;
    carry = s >= BASE;
    return carry ? s - BASE : s;
  }
  // (a - b - borrow) mod BASE; borrow (0 or 1) becomes the borrow out.
  static inline uint64_t sub(uint64_t a, uint64_t b, uint64_t &borrow) {
    uint64_t t = b + borrow;
    borrow = a < t;
    return borrow ? a + BASE - t : a - t;
  }
  // Splits t < BASE^2 into t / BASE (returned in hi) and t mod BASE.
  // Estimates the quotient from the top bits with the reciprocal
  // floor(2^123 / 10^18), which is at most one too small.
  static inline uint64_t split(u128 t, uint64_t &hi) {
    constexpr uint64_t RECIP = (uint64_t)(((u128)1 << 123) / BASE);
    uint64_t s = (uint64_t)(t >> 59);
    uint64_t q = (uint64_t)(((u128)s * RECIP) >> 64);
    uint64_t r = (uint64_t)(t - (u128)q * BASE);
    if (r >= BASE) {
      r -= BASE;
      q++;
    }
    hi = q;
    return r;
  }
  // a * b + c + hi, low digit returned, high digit left in hi.
  static inline uint64_t mac(uint64_t a, uint64_t b, uint64_t c, uint64_t &hi) {
    return split((u128)a * b + c + hi, hi);
  }

  // For division (limbs.cpp): the base as a number, hi BASE + lo, and the
  // scale that normalises a divisor whose top limb is top. Here it is the
  // factor BASE / (top + 1), which brings the top limb to BASE / 2 or more
  // without lengthening the divisor.
  static constexpr u128 RADIX = BASE;
  static inline u128 wide(uint64_t hi, uint64_t lo) { return (u128)hi * BASE + lo; }
  static inline uint64_t scale_of(uint64_t top) { return BASE / (top + 1); }
  // r = a scaled (n limbs); returns the limb carried out of r[n - 1].
  static uint64_t scale_up(uint64_t *r, const uint64_t *a, size_t n, uint64_t scale);
  // a = a unscaled, in place; a must be a multiple of the scale.
  static void scale_down(uint64_t *a, size_t n, uint64_t scale);
};

struct BinaryBase {
  static inline uint64_t add(uint64_t a, uint64_t b, uint64_t &carry) {
    u128 s = (u128)a + b + carry;
    carry = (uint64_t)(s >> 64);
    return (uint64_t)s;
  }
  // On words with the overflow tests rather than on 128 bits, which keeps
  // the borrow in a register through multiply-subtract loops.
  static inline uint64_t sub(uint64_t a, uint64_t b, uint64_t &borrow) {
    uint64_t d;
    uint64_t b1 = __builtin_sub_overflow(a, b, &d);
    uint64_t b2 = __builtin_sub_overflow(d, borrow, &d);
    borrow = b1 | b2;
    return d;
  }
  static inline uint64_t mac(uint64_t a, uint64_t b, uint64_t c, uint64_t &hi) {
    u128 t = (u128)a * b + c + hi;
    hi = (uint64_t)(t >> 64);
    return (uint64_t)t;
  }

  // For division, as in DecimalBase; the scale is a shift by the number
  // of leading zero bits of the top limb, which sets its top bit.
  static constexpr u128 RADIX = (u128)1 << 64;
  static inline u128 wide(uint64_t hi, uint64_t lo) { return ((u128)hi << 64) | lo; }
  static inline uint64_t scale_of(uint64_t top) { return (uint64_t)__builtin_clzll(top); }
  static uint64_t scale_up(uint64_t *r, const uint64_t *a, size_t n, uint64_t scale);
  static void scale_down(uint64_t *a, size_t n, uint64_t scale);
};

// ---------------------------------------------------------------- kernels
// Raw kernels on limb arrays of a given length; r may alias a (and b).

// r = a + b (n limbs each); returns the carry out.
template <class B>
inline uint64_t limbs_add_n(uint64_t *r, const uint64_t *a, const uint64_t *b,
                            size_t n) {
  uint64_t c = 0;
  for (size_t i = 0; i < n; i++) r[i] = B::add(a[i], b[i], c);
  return c;
}

// r = a - b (n limbs each); returns the borrow out.
template <class B>
inline uint64_t limbs_sub_n(uint64_t *r, const uint64_t *a, const uint64_t *b,
                            size_t n) {
  uint64_t br = 0;
  for (size_t i = 0; i < n; i++) r[i] = B::sub(a[i], b[i], br);
  return br;
}

// r = a + c (n limbs, c a single limb); returns the carry out.
template <class B>
inline uint64_t limbs_add_1(uint64_t *r, const uint64_t *a, size_t n,
                            uint64_t c) {
  if (n == 0) return c;
  uint64_t k = 0;
  r[0] = B::add(a[0], c, k);
  size_t i = 1;
  for (; i < n && k; i++) r[i] = B::add(a[i], 0, k);
  if (r != a)
    for (; i < n; i++) r[i] = a[i];
  return k;
}

// r = a - c (n limbs, c a single limb); returns the borrow out.
template <class B>
inline uint64_t limbs_sub_1(uint64_t *r, const uint64_t *a, size_t n,
                            uint64_t c) {
  if (n == 0) return c;
  uint64_t k = 0;
  r[0] = B::sub(a[0], c, k);
  size_t i = 1;
  for (; i < n && k; i++) r[i] = B::sub(a[i], 0, k);
  if (r != a)
    for (; i < n; i++) r[i] = a[i];
  return k;
}

// r = a * m (n limbs); returns the high limb.
template <class B>
inline uint64_t limbs_mul_1(uint64_t *r, const uint64_t *a, size_t n,
                            uint64_t m) {
  uint64_t hi = 0;
  for (size_t i = 0; i < n; i++) r[i] = B::mac(a[i], m, 0, hi);
  return hi;
}

// r += a * m (n limbs); returns the limb carried out of r[n - 1].
template <class B>
inline uint64_t limbs_addmul_1(uint64_t *r, const uint64_t *a, size_t n,
                               uint64_t m) {
  uint64_t hi = 0;
  for (size_t i = 0; i < n; i++) r[i] = B::mac(a[i], m, r[i], hi);
  return hi;
}

// r -= a * m (n limbs); returns what must still be taken from r[n]
// (at most BASE).
template <class B>
inline uint64_t limbs_submul_1(uint64_t *r, const uint64_t *a, size_t n,
                               uint64_t m) {
  uint64_t hi = 0, br = 0;
  for (size_t i = 0; i < n; i++) {
    uint64_t lo = B::mac(a[i], m, 0, hi);
    r[i] = B::sub(r[i], lo, br);
  }
  return hi + br;
}

// Compares a and b of n limbs each: -1, 0 or 1.
inline int limbs_cmp_n(const uint64_t *a, const uint64_t *b, size_t n) {
  for (size_t i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// r (xn + 1 limbs) = x + y for xn >= yn.
template <class B>
inline void limbs_add_wide(uint64_t *r, const uint64_t *x, size_t xn,
                           const uint64_t *y, size_t yn) {
  uint64_t c = limbs_add_n<B>(r, x, y, yn);
  r[xn] = limbs_add_1<B>(r + yn, x + yn, xn - yn, c);
}

// Operands at or above this many limbs multiply by Karatsuba.
constexpr size_t KARATSUBA_THRESHOLD = 20;

// r (an + bn limbs, not overlapping a or b) = a * b.
template <class B>
void limbs_mul(uint64_t *r, const uint64_t *a, size_t an, const uint64_t *b,
               size_t bn);

template <class B>
void limbs_mul_basecase(uint64_t *r, const uint64_t *a, size_t an,
                        const uint64_t *b, size_t bn) {
  // r = a * b[0], then r += a * b[j] * BASE^j row by row.
  r[an] = limbs_mul_1<B>(r, a, an, b[0]);
  for (size_t j = 1; j < bn; j++) r[an + j] = limbs_addmul_1<B>(r + j, a, an, b[j]);
}

template <class B>
void limbs_mul(uint64_t *r, const uint64_t *a, size_t an, const uint64_t *b,
               size_t bn) {
  if (an < bn) {
    const uint64_t *t = a;
    a = b;
    b = t;
    size_t tn = an;
    an = bn;
    bn = tn;
  }
  if (bn == 0) {
    for (size_t i = 0; i < an; i++) r[i] = 0;
    return;
  }
  if (bn < KARATSUBA_THRESHOLD) {
    limbs_mul_basecase<B>(r, a, an, b, bn);
    return;
  }
  if constexpr (std::is_same_v<B, DecimalBase>) {
    // Long decimal operands of similar length: the transform.
    if (bn >= TRANSFORM_THRESHOLD && bn <= TRANSFORM_MAX_LIMBS &&
        an <= 4 * bn) {
      dec_mul_transform(r, a, an, b, bn);
      return;
    }
  }
  if (an >= 2 * bn) {
    // Unbalanced: a in pieces of bn limbs, each product added at its place.
    for (size_t i = 0; i < an + bn; i++) r[i] = 0;
    std::vector<uint64_t> t(2 * bn);
    for (size_t off = 0; off < an; off += bn) {
      size_t len = an - off < bn ? an - off : bn;
      limbs_mul<B>(t.data(), a + off, len, b, bn);
      uint64_t c = limbs_add_n<B>(r + off, r + off, t.data(), len + bn);
      size_t rest = an + bn - off - (len + bn);
      c = limbs_add_1<B>(r + off + len + bn, r + off + len + bn, rest, c);
      brem_assert(c == 0);
    }
    return;
  }
  // Karatsuba: a = a1 B^m + a0, b = b1 B^m + b0 with m = an / 2 < bn;
  // a b = z2 B^2m + ((a0 + a1)(b0 + b1) - z0 - z2) B^m + z0.
  size_t m = an / 2;
  size_t a1n = an - m, b1n = bn - m;
  limbs_mul<B>(r, a, m, b, m);                      // z0 in r[0, 2m)
  limbs_mul<B>(r + 2 * m, a + m, a1n, b + m, b1n);  // z2 in r[2m, an + bn)
  size_t sn = a1n + 1, tn = (b1n > m ? b1n : m) + 1;
  std::vector<uint64_t> sa(sn), sb(tn);
  limbs_add_wide<B>(sa.data(), a + m, a1n, a, m);
  if (b1n >= m)
    limbs_add_wide<B>(sb.data(), b + m, b1n, b, m);
  else
    limbs_add_wide<B>(sb.data(), b, m, b + m, b1n);
  std::vector<uint64_t> t(sn + tn);
  limbs_mul<B>(t.data(), sa.data(), sn, sb.data(), tn);
  uint64_t br = limbs_sub_n<B>(t.data(), t.data(), r, 2 * m);
  br = limbs_sub_1<B>(t.data() + 2 * m, t.data() + 2 * m, sn + tn - 2 * m, br);
  brem_assert(br == 0);
  size_t zn = a1n + b1n;
  br = limbs_sub_n<B>(t.data(), t.data(), r + 2 * m, zn);
  br = limbs_sub_1<B>(t.data() + zn, t.data() + zn, sn + tn - zn, br);
  brem_assert(br == 0);
  // The middle term is below BASE^(an + bn - m); add it at limb m.
  size_t room = an + bn - m;
  size_t tl = sn + tn < room ? sn + tn : room;
  for (size_t i = tl; i < sn + tn; i++) brem_assert(t[i] == 0);
  uint64_t c = limbs_add_n<B>(r + m, r + m, t.data(), tl);
  c = limbs_add_1<B>(r + m + tl, r + m + tl, room - tl, c);
  brem_assert(c == 0);
}

// ------------------------------------------------------ vector operations

// Drops high zero limbs.
inline void limbs_trim(Limbs &a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

template <class B> Limbs limbs_product(const Limbs &a, const Limbs &b) {
  if (a.empty() || b.empty()) return Limbs();
  Limbs r(a.size() + b.size());
  limbs_mul<B>(r.data(), a.data(), a.size(), b.data(), b.size());
  limbs_trim(r);
  return r;
}

template <class B> Limbs limbs_sum(const Limbs &a, const Limbs &b) {
  const Limbs &x = a.size() >= b.size() ? a : b;
  const Limbs &y = a.size() >= b.size() ? b : a;
  Limbs r(x.size() + 1);
  uint64_t c = limbs_add_n<B>(r.data(), x.data(), y.data(), y.size());
  c = limbs_add_1<B>(r.data() + y.size(), x.data() + y.size(),
                     x.size() - y.size(), c);
  r[x.size()] = c;
  limbs_trim(r);
  return r;
}

// a - b for a >= b.
template <class B> Limbs limbs_difference(const Limbs &a, const Limbs &b) {
  brem_assert(a.size() >= b.size());
  Limbs r(a.size());
  uint64_t br = limbs_sub_n<B>(r.data(), a.data(), b.data(), b.size());
  br = limbs_sub_1<B>(r.data() + b.size(), a.data() + b.size(),
                      a.size() - b.size(), br);
  brem_assert(br == 0);
  limbs_trim(r);
  return r;
}

// -1, 0 or 1 for canonical a and b.
inline int limbs_compare(const Limbs &a, const Limbs &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return limbs_cmp_n(a.data(), b.data(), a.size());
}

// ------------------------------------------------------ division

// q = floor(a / b), r = a mod b; b not zero. Either output may be null.
template <class B> void limbs_divmod(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r);

// q = a / d (n limbs; q may alias a), d a single non-zero limb; returns
// a mod d.
template <class B>
uint64_t limbs_divmod_1(uint64_t *q, const uint64_t *a, size_t n, uint64_t d);
