// numb.cpp - binary-number arithmetic on the scaled form m 2^e.
//
// A numb's BitString R interleaves two binary numbers: its even bits
// (R bit 2p + 2) are the integer part, bit p for the term 2^p, and its odd
// bits (R bit 2j + 1, j >= 1) the fraction, one bit for each term 2^-j;
// R bit 1 is the sign. Reading a numb de-interleaves R into the integer
// part I and the fraction bits F (F bit j - 1 for 2^-j); with f the bit
// length of F the value is (I 2^f + reverse_f(F)) 2^-f, which is then
// reduced to an odd magnitude. Writing goes back the same way. Sums align
// the two exponents, products multiply the magnitudes and add the
// exponents, remainders align and divide.
//
// Values whose R fits in one word take the Small road: a magnitude of at
// most 62 bits and an exponent in -31..30, so aligned operands, sums and
// products fit in 128 bits, and texts are parsed and written on the stack.
#include "kinds/numb.h"

#include <cstdlib>
#include <cstring>

#include "kinds/decimal.h"
#include "kinds/hint.h"
#include "kinds/limbs.h"
#include "kinds/number.h"
#include "kinds/real.h"
#include "runtime/debug_log.h"
#include "runtime/out_of_memory.h"

using B2 = BinaryBase;

// ---------------------------------------------------------------- words

static inline int bitlen64(uint64_t x) { return x ? 64 - __builtin_clzll(x) : 0; }

static inline int bitlen128(u128 x) {
  uint64_t hi = (uint64_t)(x >> 64);
  return hi ? 64 + bitlen64(hi) : bitlen64((uint64_t)x);
}

static inline int ctz128(u128 x) {
  uint64_t lo = (uint64_t)x;
  return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll((uint64_t)(x >> 64));
}

// Bits 0, 2, 4, ... of x gathered into bits 0 to 31.
static inline uint64_t gather_even(uint64_t x) {
  x &= 0x5555555555555555ull;
  x = (x | (x >> 1)) & 0x3333333333333333ull;
  x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
  return x;
}

// Bits 0 to 31 of x spread to bits 0, 2, 4, ...
static inline uint64_t spread_even(uint64_t x) {
  x &= 0xFFFFFFFFull;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}

static inline uint64_t reverse64(uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
  return __builtin_bswap64(x);
}

// Bits [start, start + 64) of the n-limb number p; start may be negative
// (the number shifted up, zeros below).
static uint64_t bit_window(const uint64_t *p, size_t n, int64_t start) {
  if (start < 0) {
    if (start <= -64 || n == 0) return 0;
    return p[0] << (-start);
  }
  size_t w = (size_t)(start >> 6);
  int b = (int)(start & 63);
  uint64_t lo = w < n ? p[w] >> b : 0;
  uint64_t hi = (b && w + 1 < n) ? p[w + 1] << (64 - b) : 0;
  return lo | hi;
}

// ---------------------------------------------------------------- limbs

static int64_t limbs_trailing_zeros(const Limbs &a) {
  for (size_t i = 0; i < a.size(); i++)
    if (a[i]) return (int64_t)i * 64 + __builtin_ctzll(a[i]);
  return 0;
}

// The low n bits of a.
static Limbs low_bits(const Limbs &a, int64_t n) {
  size_t w = (size_t)((n + 63) / 64);
  if (w > a.size()) w = a.size();
  Limbs r(a.begin(), a.begin() + (ptrdiff_t)w);
  if (!r.empty() && (int64_t)r.size() * 64 > n) {
    int keep = (int)(n - (int64_t)(r.size() - 1) * 64);
    if (keep < 64) r.back() &= ((uint64_t)1 << keep) - 1;
  }
  limbs_trim(r);
  return r;
}

// x (below 2^f) with its f low bits in reverse order.
static Limbs reverse_bits(const Limbs &x, int64_t f) {
  size_t w = (size_t)((f + 63) / 64);
  Limbs y(w, 0);
  for (size_t k = 0; k < w && k < x.size(); k++) y[w - 1 - k] = reverse64(x[k]);
  return bin_shift_right(y, (int64_t)w * 64 - f);
}

// Even and odd bits of r, each gathered into a number of its own.
static void deinterleave(const Limbs &r, Limbs &even, Limbs &odd) {
  size_t h = (r.size() + 1) / 2;
  even.assign(h, 0);
  odd.assign(h, 0);
  for (size_t i = 0; i < r.size(); i++) {
    int sh = (i & 1) ? 32 : 0;
    even[i / 2] |= gather_even(r[i]) << sh;
    odd[i / 2] |= gather_even(r[i] >> 1) << sh;
  }
  limbs_trim(even);
  limbs_trim(odd);
}

// The number whose even bits are those of even and odd bits those of odd.
static Limbs interleave(const Limbs &even, const Limbs &odd) {
  size_t n = even.size() > odd.size() ? even.size() : odd.size();
  Limbs r(2 * n, 0);
  for (size_t i = 0; i < n; i++) {
    uint64_t e = i < even.size() ? even[i] : 0;
    uint64_t o = i < odd.size() ? odd[i] : 0;
    r[2 * i] = spread_even(e) | (spread_even(o) << 1);
    r[2 * i + 1] = spread_even(e >> 32) | (spread_even(o >> 32) << 1);
  }
  limbs_trim(r);
  return r;
}

// ---------------------------------------------------------------- Dyadic
// The value (neg ? -1 : 1) mag 2^exp; mag odd, or empty for zero (then
// neg is false and exp 0).

struct Dyadic {
  bool neg = false;
  Limbs mag;
  int64_t exp = 0;
};

static void dy_normalize(Dyadic &d) {
  limbs_trim(d.mag);
  if (d.mag.empty()) {
    d.neg = false;
    d.exp = 0;
    return;
  }
  int64_t tz = limbs_trailing_zeros(d.mag);
  if (tz) {
    d.mag = bin_shift_right(d.mag, tz);
    d.exp += tz;
  }
}

static bool dy_is_zero(const Dyadic &d) { return d.mag.empty(); }

// The value of a numb BitString R (bit 0 the mark, bit 1 the sign).
static Dyadic dy_from_bits(const Limbs &r) {
  Limbs e, o;
  deinterleave(r, e, o);
  Dyadic d;
  d.neg = o.empty() || !(o[0] & 1);
  Limbs ip = bin_shift_right(e, 1), fp = bin_shift_right(o, 1);
  int64_t f = bin_bit_length(fp);
  if (f == 0) {
    d.mag = std::move(ip);
  } else {
    // I 2^f and reverse_f(F) share no bit: their sum is their union.
    d.mag = limbs_sum<B2>(bin_shift_left(ip, f), reverse_bits(fp, f));
    d.exp = -f;
  }
  dy_normalize(d);
  return d;
}

// The numb BitString R of d.
static Limbs dy_to_bits(const Dyadic &d) {
  Limbs ip, fp;
  if (d.exp >= 0) {
    ip = bin_shift_left(d.mag, d.exp);
  } else {
    int64_t f = -d.exp;
    ip = bin_shift_right(d.mag, f);
    fp = reverse_bits(low_bits(d.mag, f), f);
  }
  Limbs e = bin_shift_left(ip, 1), o = bin_shift_left(fp, 1);
  if (!d.neg) bin_set_bit(o, 0);
  return interleave(e, o);
}

static Value dy_to_numb(const Dyadic &d) {
  return atom_of_bytes(bits_limbs_to_text(dy_to_bits(d)));
}

// DyadicBits N of d: R / 2, at least one byte.
static ByteString dy_to_dyadic_bits(const Dyadic &d) {
  Limbs n = bin_shift_right(dy_to_bits(d), 1);
  int64_t bytes = (bin_bit_length(n) + 7) / 8;
  return bin_to_bytes(n, bytes > 0 ? bytes : 1);
}

static Dyadic dy_from_dyadic_bits(const ByteString &n) {
  Limbs l = bin_from_bytes(n->data, n->length);
  return dy_from_bits(bin_shift_left(l, 1));
}

// a and b over the common exponent e = min(ea, eb).
static void dy_align(const Dyadic &a, const Dyadic &b, Limbs &x, Limbs &y,
                     int64_t &e) {
  e = a.exp < b.exp ? a.exp : b.exp;
  x = bin_shift_left(a.mag, a.exp - e);
  y = bin_shift_left(b.mag, b.exp - e);
}

// |a| against |b|: -1, 0 or 1.
static int dy_compare_magnitudes(const Dyadic &a, const Dyadic &b) {
  if (dy_is_zero(a) || dy_is_zero(b)) return (int)!dy_is_zero(a) - (int)!dy_is_zero(b);
  int64_t ta = bin_bit_length(a.mag) + a.exp, tb = bin_bit_length(b.mag) + b.exp;
  if (ta != tb) return ta < tb ? -1 : 1;
  Limbs x, y;
  int64_t e;
  dy_align(a, b, x, y, e);
  return limbs_compare(x, y);
}

static bool dy_less(const Dyadic &a, const Dyadic &b) {
  // A negative value lies below a non-negative one; for two negatives the
  // larger magnitude is the smaller value.
  if (a.neg != b.neg) return a.neg;
  int c = dy_compare_magnitudes(a, b);
  return a.neg ? c > 0 : c < 0;
}

static Dyadic dy_add(const Dyadic &a, const Dyadic &b) {
  if (dy_is_zero(a)) return b;
  if (dy_is_zero(b)) return a;
  Dyadic r;
  Limbs x, y;
  dy_align(a, b, x, y, r.exp);
  if (a.neg == b.neg) {
    // Equal signs: |a| + |b| with their sign.
    r.mag = limbs_sum<B2>(x, y);
    r.neg = a.neg;
  } else if (limbs_compare(x, y) < 0) {
    // Different signs: the larger magnitude minus the smaller, its sign.
    r.mag = limbs_difference<B2>(y, x);
    r.neg = b.neg;
  } else {
    r.mag = limbs_difference<B2>(x, y);
    r.neg = a.neg;
  }
  dy_normalize(r);
  return r;
}

static Dyadic dy_mul(const Dyadic &a, const Dyadic &b) {
  Dyadic r;
  if (dy_is_zero(a) || dy_is_zero(b)) return r;
  // m_a 2^e_a m_b 2^e_b = (m_a m_b) 2^(e_a + e_b); odd times odd is odd.
  r.mag = limbs_product<B2>(a.mag, b.mag);
  r.exp = a.exp + b.exp;
  r.neg = a.neg != b.neg;
  return r;
}

// The cent remainder: r = |a| mod |b|; r when the signs agree, else 0 for
// r = 0 and |b| - r. Never negative. b not zero.
static Dyadic dy_mod(const Dyadic &a, const Dyadic &b) {
  brem_assert(!dy_is_zero(b));
  Dyadic r;
  if (dy_is_zero(a)) return r;
  Limbs x, y;
  dy_align(a, b, x, y, r.exp);
  limbs_divmod<B2>(x, y, nullptr, &r.mag);
  if (a.neg != b.neg && !r.mag.empty()) r.mag = limbs_difference<B2>(y, r.mag);
  dy_normalize(r);
  return r;
}

// The double of d truncated toward zero, or the NaN out of range.
static double scaled_double(bool neg, const uint64_t *p, size_t n, int64_t exp) {
  if (n == 0) return 0.0;
  int64_t len = (int64_t)(n - 1) * 64 + bitlen64(p[n - 1]);
  int64_t top = len - 1 + exp;
  uint64_t bits;
  if (top > 1023 || top < -1074) {
    bits = 0x7FF9000000000000ull; // exponent all ones, mantissa bits 51, 48
  } else if (top >= -1022) {
    // Normal: exponent field top + 1023; mantissa bit j the term
    // 2^(top - 52 + j), that is magnitude bit len - 53 + j.
    uint64_t m = bit_window(p, n, len - 53) & (((uint64_t)1 << 52) - 1);
    bits = ((uint64_t)(top + 1023) << 52) | m;
    if (neg) bits |= (uint64_t)1 << 63;
  } else {
    // Subnormal: mantissa bit k the term 2^(k - 1074).
    uint64_t m = bit_window(p, n, -1074 - exp) & (((uint64_t)1 << 52) - 1);
    bits = m;
    if (neg) bits |= (uint64_t)1 << 63;
  }
  double d;
  memcpy(&d, &bits, 8);
  return d;
}

// ---------------------------------------------------------------- Small
// A numb whose BitString fits in a word: magnitude below 2^62, odd or
// zero, exponent in -31..30.

struct Small {
  bool neg;
  uint64_t mag;
  int exp;
};

static Small small_from_bits(uint64_t r) {
  uint64_t e = gather_even(r), o = gather_even(r >> 1);
  Small s;
  s.neg = !(o & 1);
  uint64_t ip = e >> 1, fp = o >> 1;
  int f = bitlen64(fp);
  s.mag = f ? (ip << f) | (reverse64(fp) >> (64 - f)) : ip;
  s.exp = -f;
  if (s.mag == 0) {
    s.neg = false;
    s.exp = 0;
  } else {
    int tz = __builtin_ctzll(s.mag);
    s.mag >>= tz;
    s.exp += tz;
  }
  return s;
}

// R of a numb text atom "00", z zeros, at most 18 digits, when it fits in
// 64 bits: R = 2^(z+1) + D 2^(z+2).
static bool small_text_bits(const Node *v, uint64_t *r) {
  if (!is_atom(v)) return false;
  const uint8_t *t = atom_chars(v);
  if (t[0] != '0' || t[1] != '0') return false;
  int64_t n = atom_length_of(v);
  int64_t i = 2;
  while (i < n && t[i] == '0') i++;
  int64_t z = i - 2;
  if (n - i > 18) return false;
  uint64_t d = 0;
  for (; i < n; i++) {
    if (t[i] < '0' || t[i] > '9') return false;
    d = d * 10 + (uint64_t)(t[i] - '0');
  }
  if (z + 2 + bitlen64(d) > 64) return false;
  *r = ((uint64_t)1 << (z + 1)) | (d << (z + 2));
  return true;
}

// The numb atom of a one-word BitString R (bit 0 clear, R >= 2): "00",
// i - 1 zeros for the first set bit i, and R >> (i + 1) unless bit i is
// the sentinel.
static Value small_bits_numb(uint64_t r) {
  brem_assert(r >= 2 && !(r & 1));
  int i = __builtin_ctzll(r);
  int top = 63 - __builtin_clzll(r);
  uint8_t buf[96];
  int len = 0;
  buf[len++] = '0';
  buf[len++] = '0';
  for (int k = 0; k < i - 1; k++) buf[len++] = '0';
  if (i != top) len += dec_put_u64(r >> (i + 1), buf + len);
  Node *a = make_atom_raw(buf, len);
  retain_node(a);
  return a;
}

// The numb atom of (neg ? -1 : 1) m 2^e.
static Value scaled_numb(bool neg, u128 m, int64_t e) {
  if (m == 0) return small_bits_numb(2);
  int tz = ctz128(m);
  m >>= tz;
  e += tz;
  int len = bitlen128(m);
  // The one-word road: integer part below 2^31 and at most 31 fraction bits.
  if (e >= -31 && len + e <= 31) {
    uint64_t ip, fp = 0;
    if (e >= 0) {
      ip = (uint64_t)m << e;
    } else {
      int f = (int)-e;
      ip = (uint64_t)(m >> f);
      uint64_t low = (uint64_t)m & (((uint64_t)1 << f) - 1);
      fp = reverse64(low) >> (64 - f);
    }
    uint64_t ev = ip << 1, od = (fp << 1) | (neg ? 0 : 1);
    return small_bits_numb(spread_even(ev) | (spread_even(od) << 1));
  }
  Dyadic d;
  d.neg = neg;
  d.mag.push_back((uint64_t)m);
  if (m >> 64) d.mag.push_back((uint64_t)(m >> 64));
  d.exp = e;
  return dy_to_numb(d);
}

static Dyadic small_to_dyadic(const Small &s) {
  Dyadic d;
  d.neg = s.neg;
  if (s.mag) d.mag.push_back(s.mag);
  d.exp = s.exp;
  return d;
}

// Both over the common exponent; at most 123 bits each.
static void small_align(const Small &a, const Small &b, u128 &x, u128 &y, int &e) {
  if (a.mag == 0 || b.mag == 0) {
    e = a.mag ? a.exp : b.exp;
    x = a.mag;
    y = b.mag;
    return;
  }
  e = a.exp < b.exp ? a.exp : b.exp;
  x = (u128)a.mag << (a.exp - e);
  y = (u128)b.mag << (b.exp - e);
}

// ---------------------------------------------------------------- operands

struct Operand {
  bool small;
  Small s;
  Dyadic d;
};

static void read_operand(const Node *v, Operand &x) {
  uint64_t r;
  if (small_text_bits(v, &r)) {
    x.small = true;
    x.s = small_from_bits(r);
    return;
  }
  Limbs bits = number_bits_limbs(v);
  if (bits.size() == 1) {
    x.small = true;
    x.s = small_from_bits(bits[0]);
    return;
  }
  x.small = false;
  x.d = dy_from_bits(bits);
}

// The operand of the numb a, which is consumed.
static void take_operand(Value a, Operand &x) {
  require_numb(a);
  read_operand(a, x);
  release_value(a);
}

// The operands of the numbs a and b, both consumed.
static void take_operands(Value a, Value b, Operand &x, Operand &y) {
  require_numb(a);
  require_numb(b);
  read_operand(a, x);
  read_operand(b, y);
  release_value(a);
  release_value(b);
}

static Dyadic operand_dyadic(Operand &x) {
  return x.small ? small_to_dyadic(x.s) : std::move(x.d);
}

static bool operand_negative(const Operand &x) { return x.small ? x.s.neg : x.d.neg; }

static bool operand_zero(const Operand &x) {
  return x.small ? x.s.mag == 0 : dy_is_zero(x.d);
}

static void operand_negate(Operand &x) {
  if (operand_zero(x)) return;
  if (x.small)
    x.s.neg = !x.s.neg;
  else
    x.d.neg = !x.d.neg;
}

static void log_signs(bool non_negative_a, bool non_negative_b) {
  char line[8] = {'j', 'j', 'a', 'a', non_negative_a ? '1' : '0',
                  non_negative_b ? '1' : '0', '\n', 0};
  append_debug_log(make_bytes(line));
}

static Value operand_sum(Operand &a, Operand &b) {
  if (a.small && b.small) {
    u128 x, y;
    int e;
    small_align(a.s, b.s, x, y, e);
    if (a.s.neg == b.s.neg) return scaled_numb(a.s.neg, x + y, e);
    if (x < y) return scaled_numb(b.s.neg, y - x, e);
    return scaled_numb(a.s.neg, x - y, e);
  }
  return dy_to_numb(dy_add(operand_dyadic(a), operand_dyadic(b)));
}

// ---------------------------------------------------------------- numbs

bool is_numb_of(const Node *v) {
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    return t[0] == '0' && t[1] == '0';
  }
  const Node *f = app_fun(v);
  if (!is_app(f)) return false;
  const Node *j = app_fun(f), *b = app_arg(f);
  return is_atom(j) && atom_chars(j)[0] == 'J' && is_atom(b) && atom_chars(b)[0] == 'H';
}

void require_numb(const Node *v) { brem_assert(v != nullptr && is_numb_of(v)); }

ByteString numb_to_dyadic(Value v) {
  require_numb(v);
  Limbs r = number_bits_limbs(v);
  release_value(v);
  // N = R / 2, the byte length of R.
  int64_t bytes = (bin_bit_length(r) + 7) / 8;
  return bin_to_bytes(bin_shift_right(r, 1), bytes > 0 ? bytes : 1);
}

Value dyadic_to_numb(ByteString n) {
  bool any = false;
  for (int64_t i = 0; i < n->length && !any; i++) any = n->data[i] != 0;
  brem_assert(any);
  Limbs r = bin_shift_left(bin_from_bytes(n->data, n->length), 1);
  release_bytes(n);
  if (r.size() == 1) return small_bits_numb(r[0]);
  return atom_of_bytes(bits_limbs_to_text(r));
}

Value numb_from_scaled(bool negative, uint64_t m, int64_t e) {
  return scaled_numb(negative, m, e);
}

Value numb_plus(Value a, Value b) {
  Operand x, y;
  take_operands(a, b, x, y);
  log_signs(!operand_negative(x), !operand_negative(y));
  return operand_sum(x, y);
}

Value numb_dash(Value a, Value b) {
  Operand x, y;
  take_operands(a, b, x, y);
  // a - b = a + (-b); the log shows the sign of -b.
  operand_negate(y);
  log_signs(!operand_negative(x), !operand_negative(y));
  return operand_sum(x, y);
}

Value numb_mult(Value a, Value b) {
  Operand x, y;
  take_operands(a, b, x, y);
  if (x.small && y.small) {
    if (x.s.mag == 0 || y.s.mag == 0) return scaled_numb(false, 0, 0);
    return scaled_numb(x.s.neg != y.s.neg, (u128)x.s.mag * y.s.mag,
                       (int64_t)x.s.exp + y.s.exp);
  }
  return dy_to_numb(dy_mul(operand_dyadic(x), operand_dyadic(y)));
}

Value numb_wave(Value a) {
  Operand x;
  take_operand(a, x);
  operand_negate(x);
  if (x.small) return scaled_numb(x.s.neg, x.s.mag, x.s.exp);
  return dy_to_numb(x.d);
}

Value numb_cent(Value a, Value b) {
  Operand x, y;
  take_operands(a, b, x, y);
  if (operand_zero(y)) return make_atom_value("Z");
  if (x.small && y.small) {
    u128 p, q;
    int e;
    small_align(x.s, y.s, p, q, e);
    u128 r = p % q;
    if (x.s.neg != y.s.neg && r != 0) r = q - r;
    return scaled_numb(false, r, e);
  }
  return dy_to_numb(dy_mod(operand_dyadic(x), operand_dyadic(y)));
}

bool numb_less(Value a, Value b) {
  Operand x, y;
  take_operands(a, b, x, y);
  if (x.small && y.small) {
    if (x.s.neg != y.s.neg) return x.s.neg;
    u128 p, q;
    int e;
    small_align(x.s, y.s, p, q, e);
    return x.s.neg ? p > q : p < q;
  }
  return dy_less(operand_dyadic(x), operand_dyadic(y));
}

bool numb_is_non_negative(Value a) {
  Operand x;
  take_operand(a, x);
  return !operand_negative(x);
}

bool numb_units_bit(Value a) {
  require_numb(a);
  return number_units_bit(a);
}

double numb_double_of(const Node *v) {
  require_numb(v);
  Operand x;
  read_operand(v, x);
  if (x.small) return scaled_double(x.s.neg, &x.s.mag, x.s.mag ? 1 : 0, x.s.exp);
  return scaled_double(x.d.neg, x.d.mag.data(), x.d.mag.size(), x.d.exp);
}

Value numb_to_double(Value a) {
  double d = numb_double_of(a);
  release_value(a);
  return make_real(d);
}

Value numb_power_of_two(int64_t e) { return scaled_numb(false, 1, e); }

Value numb_power(Value a, Value b) {
  require_numb(a);
  if (!is_well_formed_number(copy_value(b))) {
    release_value(a);
    release_value(b);
    return make_atom_value("Z");
  }
  if (!is_hint_of(b)) {
    release_value(a);
    release_value(b);
    return make_atom_value("Z");
  }
  if (atom_is(a, "004")) {
    // The numb two: 2^e as one term, for exponents of either sign.
    release_value(a);
    if (number_bit_count(copy_value(b)) > 60) {
      release_value(b);
      return make_atom_value("Z");
    }
    return numb_power_of_two(read_hint(b));
  }
  if (!hint_is_non_negative(copy_value(b))) {
    release_value(a);
    release_value(b);
    return make_atom_value("Z");
  }
  // The magnitude of a hint is R >> 2.
  Limbs n = bin_shift_right(number_bits_limbs(b), 2);
  release_value(b);
  Operand x;
  read_operand(a, x);
  release_value(a);
  if (n.empty()) return scaled_numb(false, 1, 0); // a^0 = 1, also 0^0
  Dyadic d = operand_dyadic(x);
  bool odd = n[0] & 1;
  if (dy_is_zero(d)) return scaled_numb(false, 0, 0);
  bool unit = d.mag.size() == 1 && d.mag[0] == 1;
  if (unit && d.exp == 0) return scaled_numb(d.neg && odd, 1, 0); // (+-1)^n
  // (m 2^x)^n = m^n 2^(x n); anything else with n beyond a word cannot be
  // held in memory, nor can an exponent x n beyond 2^62.
  if (n.size() > 1) out_of_memory();
  uint64_t k = n[0];
  // m >= 2 is left: m^k has more than k bits, and beyond 2^40
  // bits no machine holds it (as for integer powers).
  if (!unit && k > ((uint64_t)1 << 40)) out_of_memory();
  Dyadic r;
  r.neg = d.neg && odd;
  __int128 ex = (__int128)d.exp * (__int128)k;
  if (ex > ((__int128)1 << 62) || ex < -((__int128)1 << 62)) out_of_memory();
  r.exp = (int64_t)ex;
  if (unit) {
    r.mag = Limbs{1};
  } else {
    // Square and multiply from the top bit of k down.
    Limbs acc{1};
    for (int i = bitlen64(k) - 1; i >= 0; i--) {
      acc = limbs_product<B2>(acc, acc);
      if ((k >> i) & 1) acc = limbs_product<B2>(acc, d.mag);
    }
    r.mag = std::move(acc);
  }
  return dy_to_numb(r);
}

// ---------------------------------------------------------------- DyadicBits

static bool any_position(const ByteString &n) {
  if (n->length == 0) return false;
  if (n->data[0] & 0xFE) return true;
  for (int64_t i = 1; i < n->length; i++)
    if (n->data[i]) return true;
  return false;
}

bool dyadic_has(int64_t p, const ByteString &n) {
  // Position p >= 0 is bit 2p + 1, p < 0 bit -2p.
  if (p > (INT64_MAX - 1) / 2 || p < -(INT64_MAX / 2)) return false;
  int64_t i = p >= 0 ? 2 * p + 1 : -2 * p;
  return bits_get(i, n);
}

bool dyadic_is_zero(const ByteString &n) {
  return n->length > 0 && (n->data[0] & 1) && !any_position(n);
}

void dyadic_require_non_negative(const ByteString &n) {
  brem_assert(n->length > 0 && (n->data[0] & 1));
}

bool dyadic_is_zero_checked(const ByteString &n) {
  dyadic_require_non_negative(n);
  return !any_position(n);
}

bool dyadic_less(const ByteString &a, const ByteString &b) {
  return dy_compare_magnitudes(dy_from_dyadic_bits(a), dy_from_dyadic_bits(b)) < 0;
}

bool dyadic_less_equal(const ByteString &a, const ByteString &b) {
  return dy_compare_magnitudes(dy_from_dyadic_bits(a), dy_from_dyadic_bits(b)) <= 0;
}

int64_t dyadic_top_position(const ByteString &n) {
  dyadic_require_non_negative(n);
  brem_assert(any_position(n)); // zero has no highest position
  Dyadic d = dy_from_dyadic_bits(n);
  return bin_bit_length(d.mag) - 1 + d.exp;
}

ByteString dyadic_shift(ByteString n, int64_t k) {
  Dyadic d = dy_from_dyadic_bits(n);
  release_bytes(n);
  d.neg = false;
  if (!dy_is_zero(d)) d.exp += k;
  return dy_to_dyadic_bits(d);
}

// The magnitudes of two non-negative DyadicBits, both consumed.
static void magnitudes(ByteString a, ByteString b, Dyadic &x, Dyadic &y) {
  dyadic_require_non_negative(a);
  dyadic_require_non_negative(b);
  x = dy_from_dyadic_bits(a);
  y = dy_from_dyadic_bits(b);
  release_bytes(a);
  release_bytes(b);
}

ByteString dyadic_add_magnitudes(ByteString a, ByteString b) {
  Dyadic x, y;
  magnitudes(a, b, x, y);
  return dy_to_dyadic_bits(dy_add(x, y));
}

ByteString dyadic_sub_magnitudes(ByteString a, ByteString b) {
  Dyadic x, y;
  magnitudes(a, b, x, y);
  brem_assert(dy_compare_magnitudes(y, x) <= 0);
  y.neg = !dy_is_zero(y);
  return dy_to_dyadic_bits(dy_add(x, y));
}

ByteString dyadic_mul_magnitudes(ByteString a, ByteString b) {
  Dyadic x, y;
  magnitudes(a, b, x, y);
  return dy_to_dyadic_bits(dy_mul(x, y));
}

ByteString dyadic_mod_magnitudes(bool same_sign, ByteString a, ByteString b) {
  Dyadic x, y;
  magnitudes(a, b, x, y);
  brem_assert(!dy_is_zero(y));
  // With x and y non-negative, a negative x stands for the differing sign.
  if (!same_sign) x.neg = !dy_is_zero(x);
  return dy_to_dyadic_bits(dy_mod(x, y));
}

ByteString dyadic_negate(ByteString n) {
  Dyadic d = dy_from_dyadic_bits(n);
  release_bytes(n);
  if (!dy_is_zero(d)) d.neg = !d.neg;
  return dy_to_dyadic_bits(d);
}

ByteString dyadic_with_sign(bool s, ByteString n) {
  Dyadic d = dy_from_dyadic_bits(n);
  release_bytes(n);
  d.neg = !s && !dy_is_zero(d);
  return dy_to_dyadic_bits(d);
}

ByteString dyadic_add(ByteString a, ByteString b) {
  bool sa = a->length > 0 && (a->data[0] & 1);
  bool sb = b->length > 0 && (b->data[0] & 1);
  log_signs(sa, sb);
  Dyadic x = dy_from_dyadic_bits(a), y = dy_from_dyadic_bits(b);
  release_bytes(a);
  release_bytes(b);
  return dy_to_dyadic_bits(dy_add(x, y));
}

ByteString dyadic_mul(ByteString a, ByteString b) {
  Dyadic x = dy_from_dyadic_bits(a), y = dy_from_dyadic_bits(b);
  release_bytes(a);
  release_bytes(b);
  return dy_to_dyadic_bits(dy_mul(x, y));
}

ByteString dyadic_mod_signed(ByteString a, ByteString b) {
  brem_assert(any_position(b));
  Dyadic x = dy_from_dyadic_bits(a), y = dy_from_dyadic_bits(b);
  release_bytes(a);
  release_bytes(b);
  return dy_to_dyadic_bits(dy_mod(x, y));
}
