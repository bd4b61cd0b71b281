// limbs.cpp - long division of limb numbers, once for both bases (see
// limbs.h): Knuth's algorithm D, and Burnikel-Ziegler recursion once
// divisor and quotient are both long.
//
// A divisor is first normalised: scaled (B::scale_of) so that its top limb
// is at least half the base, which keeps each estimated quotient limb at
// most two too large. The quotient is unchanged by scaling both operands;
// the remainder comes out scaled and is scaled back.
#include "kinds/limbs.h"

// ---------------------------------------------------------------- scaling

uint64_t DecimalBase::scale_up(uint64_t *r, const uint64_t *a, size_t n,
                               uint64_t scale) {
  return limbs_mul_1<DecimalBase>(r, a, n, scale);
}

void DecimalBase::scale_down(uint64_t *a, size_t n, uint64_t scale) {
  brem_assert(limbs_divmod_1<DecimalBase>(a, a, n, scale) == 0);
}

uint64_t BinaryBase::scale_up(uint64_t *r, const uint64_t *a, size_t n,
                              uint64_t s) {
  brem_assert(s < 64);
  if (n == 0 || s == 0) {
    for (size_t i = 0; i < n; i++) r[i] = a[i];
    return 0;
  }
  // From the top down, so r may be a.
  uint64_t out = a[n - 1] >> (64 - s);
  for (size_t i = n; i-- > 0;)
    r[i] = (a[i] << s) | (i ? a[i - 1] >> (64 - s) : 0);
  return out;
}

void BinaryBase::scale_down(uint64_t *a, size_t n, uint64_t s) {
  brem_assert(s < 64);
  if (s == 0) return;
  brem_assert(n == 0 || (a[0] & (((uint64_t)1 << s) - 1)) == 0);
  for (size_t i = 0; i < n; i++)
    a[i] = (a[i] >> s) | (i + 1 < n ? a[i + 1] << (64 - s) : 0);
}

// ---------------------------------------------------------------- one limb

template <class B>
uint64_t limbs_divmod_1(uint64_t *q, const uint64_t *a, size_t n, uint64_t d) {
  brem_assert(d != 0);
  uint64_t r = 0;
  for (size_t i = n; i-- > 0;) {
    u128 num = B::wide(r, a[i]);
    q[i] = (uint64_t)(num / d);
    r = (uint64_t)(num % d);
  }
  return r;
}

// ---------------------------------------------------------------- Knuth

// u (n + 1 limbs) -= qhat v (v of n limbs), qhat being the quotient limb
// or one more: returns the quotient limb; u[n] ends zero.
template <class B>
static inline uint64_t subtract_multiple(uint64_t *u, const uint64_t *v, size_t n,
                                         uint64_t qhat) {
  uint64_t br = limbs_submul_1<B>(u, v, n, qhat);
  if (u[n] < br) {
    // The estimate was one too large: add the divisor back once.
    qhat--;
    uint64_t c = limbs_add_n<B>(u, u, v, n);
    brem_assert((uint64_t)(u[n] + c - br) == 0);
    u[n] = 0;
  } else {
    u[n] -= br;
    brem_assert(u[n] == 0);
  }
  return qhat;
}

// b of at least two limbs and a >= b: the limbs of the quotient are
// estimated from the top two limbs of the running remainder against the
// top limb of the normalised divisor.
template <class B>
static void divmod_knuth(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r) {
  size_t n = b.size(), an = a.size();
  brem_assert(n >= 2 && an >= n);
  size_t m = an - n;
  uint64_t scale = B::scale_of(b.back());
  // v = b scaled, as long as b; u = a scaled, one limb longer.
  Limbs v(n), u(an + 1);
  brem_assert(B::scale_up(v.data(), b.data(), n, scale) == 0);
  u[an] = B::scale_up(u.data(), a.data(), an, scale);
  Limbs qq(m + 1);
  uint64_t vt = v[n - 1], vs = v[n - 2];
  for (size_t j = m + 1; j-- > 0;) {
    // The estimate from the top two limbs; checked against the third, it
    // is at most one too large and fits a limb.
    u128 num = B::wide(u[j + n], u[j + n - 1]);
    u128 q2 = num / vt, r2 = num % vt;
    while (q2 >= B::RADIX ||
           (u128)(uint64_t)q2 * vs > B::wide((uint64_t)r2, u[j + n - 2])) {
      q2--;
      r2 += vt;
      if (r2 >= B::RADIX) break;
    }
    qq[j] = subtract_multiple<B>(u.data() + j, v.data(), n, (uint64_t)q2);
  }
  if (q) {
    limbs_trim(qq);
    *q = std::move(qq);
  }
  if (r) {
    u.resize(n);
    B::scale_down(u.data(), n, scale);
    limbs_trim(u);
    *r = std::move(u);
  }
}

template <class B>
static void divmod_small(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r) {
  brem_assert(!b.empty());
  if (limbs_compare(a, b) < 0) {
    if (q) q->clear();
    if (r) *r = a;
    return;
  }
  if (b.size() == 1) {
    Limbs qq(a.size());
    uint64_t rem = limbs_divmod_1<B>(qq.data(), a.data(), a.size(), b[0]);
    if (q) {
      limbs_trim(qq);
      *q = std::move(qq);
    }
    if (r) {
      r->clear();
      if (rem) r->push_back(rem);
    }
    return;
  }
  divmod_knuth<B>(a, b, q, r);
}

// ---------------------------------------------------------------- Burnikel-Ziegler

// Divisors of at least this many limbs divide recursively.
static constexpr size_t BZ_THRESHOLD = 60;

// Limbs a[lo, lo + n) as a canonical vector.
static Limbs limb_slice(const Limbs &a, size_t lo, size_t n) {
  Limbs r;
  if (lo < a.size()) {
    size_t hi = lo + n < a.size() ? lo + n : a.size();
    r.assign(a.begin() + (ptrdiff_t)lo, a.begin() + (ptrdiff_t)hi);
  }
  limbs_trim(r);
  return r;
}

// hi BASE^k + lo, lo below BASE^k.
static Limbs limb_join(const Limbs &hi, size_t k, const Limbs &lo) {
  if (hi.empty()) return lo;
  Limbs r(k + hi.size(), 0);
  for (size_t i = 0; i < lo.size(); i++) r[i] = lo[i];
  for (size_t i = 0; i < hi.size(); i++) r[k + i] = hi[i];
  return r;
}

template <class B>
static void div_2n_1n(const Limbs &a, const Limbs &b, size_t n, Limbs &q,
                      Limbs &r);

// [a1 a2 a3] (blocks of h = n / 2 limbs, a below b BASE^h) by b = [b1 b2]
// of n limbs with a normalised top limb: q below BASE^h, r below b.
template <class B>
static void div_3n_2n(const Limbs &a, const Limbs &b, size_t n, Limbs &q,
                      Limbs &r) {
  size_t h = n / 2;
  Limbs a12 = limb_slice(a, h, 2 * h), a3 = limb_slice(a, 0, h);
  Limbs b1 = limb_slice(b, h, h), b2 = limb_slice(b, 0, h);
  Limbs r1;
  if (limbs_compare(limb_slice(a, 2 * h, h), b1) < 0) {
    div_2n_1n<B>(a12, b1, h, q, r1);
  } else {
    // q = BASE^h - 1; r1 = a12 - q b1 = a12 - b1 BASE^h + b1.
    q.assign(h, (uint64_t)(B::RADIX - 1));
    r1 = limbs_difference<B>(limbs_sum<B>(a12, b1), limb_join(b1, h, Limbs()));
  }
  Limbs dd = limbs_product<B>(q, b2);
  Limbs rr = limb_join(r1, h, a3);
  // rr - dd may be negative: step q down until it is not (twice at most).
  while (limbs_compare(rr, dd) < 0) {
    q = limbs_difference<B>(q, Limbs{1});
    rr = limbs_sum<B>(rr, b);
  }
  r = limbs_difference<B>(rr, dd);
}

// a below b BASE^n by b of n limbs (top limb normalised): q, r.
template <class B>
static void div_2n_1n(const Limbs &a, const Limbs &b, size_t n, Limbs &q,
                      Limbs &r) {
  if (n % 2 == 1 || n < BZ_THRESHOLD) {
    divmod_small<B>(a, b, &q, &r);
    return;
  }
  size_t h = n / 2;
  Limbs q1, r1, q2;
  div_3n_2n<B>(limb_slice(a, h, 3 * h), b, n, q1, r1);
  div_3n_2n<B>(limb_join(r1, h, limb_slice(a, 0, h)), b, n, q2, r);
  q = limb_join(q1, h, q2);
}

template <class B>
static void divmod_bz(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r) {
  // Pad the divisor to n = j 2^k limbs (j below the threshold) with low
  // zero limbs and scale both operands so that its top limb is normalised;
  // the quotient is unchanged, the remainder padded and scaled alike.
  size_t bn = b.size();
  size_t k = 0;
  while ((bn >> k) >= BZ_THRESHOLD) k++;
  size_t j = ((bn + ((size_t)1 << k) - 1) >> k);
  size_t n = j << k;
  size_t shift = n - bn;
  uint64_t scale = B::scale_of(b.back());
  Limbs bs(n, 0), as(a.size() + shift + 1, 0);
  brem_assert(B::scale_up(bs.data() + shift, b.data(), bn, scale) == 0);
  as[a.size() + shift] = B::scale_up(as.data() + shift, a.data(), a.size(), scale);
  limbs_trim(as);
  // Long division in blocks of n limbs, the top block below bs.
  size_t t = (as.size() + n) / n; // blocks, with one spare so a leading
                                  // block is below bs
  if (t < 2) t = 2;
  Limbs rem = limb_slice(as, (t - 1) * n, n);
  Limbs quot;
  for (size_t i = t - 1; i-- > 0;) {
    Limbs qi, ri;
    div_2n_1n<B>(limb_join(rem, n, limb_slice(as, i * n, n)), bs, n, qi, ri);
    quot = quot.empty() ? qi : limb_join(quot, n, qi);
    rem = std::move(ri);
  }
  limbs_trim(quot);
  if (q) *q = std::move(quot);
  if (r) {
    Limbs rr = limb_slice(rem, shift, rem.size());
    for (size_t i = 0; i < shift && i < rem.size(); i++) brem_assert(rem[i] == 0);
    if (!rr.empty()) B::scale_down(rr.data(), rr.size(), scale);
    limbs_trim(rr);
    *r = std::move(rr);
  }
}

// ---------------------------------------------------------------- entry

template <class B>
void limbs_divmod(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r) {
  brem_assert(!b.empty());
  if (b.size() >= BZ_THRESHOLD && a.size() >= b.size() + BZ_THRESHOLD / 2) {
    divmod_bz<B>(a, b, q, r);
    return;
  }
  divmod_small<B>(a, b, q, r);
}

template void limbs_divmod<DecimalBase>(const Limbs &, const Limbs &, Limbs *, Limbs *);
template void limbs_divmod<BinaryBase>(const Limbs &, const Limbs &, Limbs *, Limbs *);
template uint64_t limbs_divmod_1<DecimalBase>(uint64_t *, const uint64_t *, size_t, uint64_t);
template uint64_t limbs_divmod_1<BinaryBase>(uint64_t *, const uint64_t *, size_t, uint64_t);
