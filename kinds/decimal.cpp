// decimal.cpp - the decimal limb engine (base 10^18), the DecimalDigits
// operations and the hint-text operations built on it.
//
// Digit strings are converted to limbs 18 digits at a time, computed on,
// and written back at the exact length that the digit-at-a-time algorithm
// would leave; so every operation costs time linear in its digits plus the
// limb arithmetic (Karatsuba products, Knuth or Burnikel-Ziegler division).
#include "kinds/decimal.h"

#include <cstdlib>
#include <cstring>

#include "runtime/out_of_memory.h"

using D = DecimalBase;
static constexpr uint64_t BASE = DecimalBase::BASE;
static constexpr int LIMB_DIGITS = 18;

// ---------------------------------------------------------------- parsing

static inline uint64_t digit_of(uint8_t c) {
  // Non-digit bytes read as 0, so malformed strings cannot break the limb
  // invariant (every limb below 10^18).
  return (c >= '0' && c <= '9') ? (uint64_t)(c - '0') : 0;
}

// Eight bytes of p as a word, the first byte lowest.
static inline uint64_t load8(const uint8_t *p) {
  uint64_t w;
  memcpy(&w, p, 8);
  return w;
}

// True when every byte of w is an ASCII digit. Taking '0' from each byte
// sets the top bit of a byte below '0' or of 0xB0 or more; adding 0x46
// sets it for a byte above '9' up to 0xB9. A borrow or carry that crosses
// into the next byte comes only from a byte that is no digit, whose own
// top bit is set already.
static inline bool all_digits8(uint64_t w) {
  constexpr uint64_t ONES = 0x0101010101010101ull;
  return (((w - ONES * '0') | (w + ONES * 0x46)) & (ONES * 0x80)) == 0;
}

int64_t dec_digit_run(const uint8_t *p, int64_t n) {
  brem_assert(n >= 0);
  int64_t i = 0;
  while (i + 8 <= n && all_digits8(load8(p + i))) i += 8;
  while (i < n && p[i] >= '0' && p[i] <= '9') i++;
  return i;
}

// The value of the eight ASCII digits of w, the first (lowest) byte the
// most significant: pairs, then fours, then the eight are combined.
static inline uint64_t value8(uint64_t w) {
  w -= 0x3030303030303030ull;
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFull;
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFull;
  return (w * 10000 + (w >> 32)) & 0xFFFFFFFFull;
}

// The value of the digits p[start..end), at most 18, most significant
// first; a byte that is no digit reads as 0.
static inline uint64_t limb_value(const uint8_t *p, int64_t start, int64_t end) {
  uint64_t v = 0;
  int64_t i = start;
  for (; i + 8 <= end; i += 8) {
    uint64_t w = load8(p + i);
    if (!all_digits8(w)) break;
    v = v * 100000000u + value8(w);
  }
  for (; i < end; i++) v = v * 10 + digit_of(p[i]);
  return v;
}

Limbs dec_from_msd(const uint8_t *p, int64_t n) {
  brem_assert(n >= 0);
  Limbs r((size_t)((n + LIMB_DIGITS - 1) / LIMB_DIGITS));
  int64_t end = n;
  for (size_t k = 0; k < r.size(); k++) {
    int64_t start = end - LIMB_DIGITS < 0 ? 0 : end - LIMB_DIGITS;
    r[k] = limb_value(p, start, end);
    end = start;
  }
  limbs_trim(r);
  return r;
}

Limbs dec_from_lsd(const uint8_t *p, int64_t n) {
  brem_assert(n >= 0);
  Limbs r((size_t)((n + LIMB_DIGITS - 1) / LIMB_DIGITS));
  for (size_t k = 0; k < r.size(); k++) {
    int64_t start = (int64_t)k * LIMB_DIGITS;
    int64_t end = start + LIMB_DIGITS > n ? n : start + LIMB_DIGITS;
    uint64_t v = 0;
    for (int64_t i = end; i-- > start;) v = v * 10 + digit_of(p[i]);
    r[k] = v;
  }
  limbs_trim(r);
  return r;
}

Limbs dec_from_u64(uint64_t v) {
  Limbs r;
  while (v) {
    r.push_back(v % BASE);
    v /= BASE;
  }
  return r;
}

static int u64_digits(uint64_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    d++;
  }
  return d;
}

int64_t dec_digit_count(const Limbs &a) {
  if (a.empty()) return 0;
  return (int64_t)(a.size() - 1) * LIMB_DIGITS + u64_digits(a.back());
}

static const char DIGIT_PAIRS[] = "00010203040506070809"
                                  "10111213141516171819"
                                  "20212223242526272829"
                                  "30313233343536373839"
                                  "40414243444546474849"
                                  "50515253545556575859"
                                  "60616263646566676869"
                                  "70717273747576777879"
                                  "80818283848586878889"
                                  "90919293949596979899";

// Writes the 18 digits of v < 10^18, most significant first.
static void write_limb18(uint64_t v, uint8_t *out) {
  uint32_t hi = (uint32_t)(v / 1000000000u), lo = (uint32_t)(v % 1000000000u);
  for (int half = 0; half < 2; half++) {
    uint32_t x = half ? lo : hi;
    uint8_t *o = out + half * 9;
    o[8] = (uint8_t)('0' + x % 10);
    x /= 10;
    for (int i = 6; i >= 0; i -= 2) {
      memcpy(o + i, DIGIT_PAIRS + 2 * (x % 100), 2);
      x /= 100;
    }
  }
}

void dec_write_msd(const Limbs &a, uint8_t *out) {
  brem_assert(!a.empty());
  uint64_t top = a.back();
  int td = u64_digits(top);
  for (int i = td; i-- > 0;) {
    out[i] = (uint8_t)('0' + top % 10);
    top /= 10;
  }
  out += td;
  for (size_t k = a.size() - 1; k-- > 0;) {
    write_limb18(a[k], out);
    out += LIMB_DIGITS;
  }
}

void dec_write_lsd(const Limbs &a, uint8_t *out, int64_t len) {
  brem_assert(dec_digit_count(a) <= len);
  int64_t i = 0;
  for (size_t k = 0; k < a.size(); k++) {
    uint64_t v = a[k];
    for (int j = 0; j < LIMB_DIGITS && i < len; j++, i++) {
      out[i] = (uint8_t)('0' + v % 10);
      v /= 10;
    }
  }
  for (; i < len; i++) out[i] = '0';
}

ByteString dec_to_text(const Limbs &a) {
  if (a.empty()) return make_bytes("0");
  int64_t n = dec_digit_count(a);
  ByteString s = make_bytes_of_length(n);
  dec_write_msd(a, s->data);
  return s;
}

bool dec_to_u64(const Limbs &a, uint64_t *out) {
  if (a.size() > 2) return false;
  u128 v = 0;
  for (size_t k = a.size(); k-- > 0;) v = v * BASE + a[k];
  if (v >> 64) return false;
  *out = (uint64_t)v;
  return true;
}

// ---------------------------------------------------------------- arithmetic

Limbs dec_add(const Limbs &a, const Limbs &b) { return limbs_sum<D>(a, b); }

Limbs dec_sub(const Limbs &a, const Limbs &b) {
  brem_assert(limbs_compare(a, b) >= 0);
  return limbs_difference<D>(a, b);
}

Limbs dec_mul(const Limbs &a, const Limbs &b) { return limbs_product<D>(a, b); }

void dec_divmod(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r) {
  limbs_divmod<D>(a, b, q, r);
}

Limbs dec_pow(const Limbs &a, uint64_t e) {
  if (e == 0) return Limbs{1};
  if (a.empty()) return Limbs();
  Limbs p = a;
  int top = 63 - __builtin_clzll(e);
  for (int i = top - 1; i >= 0; i--) {
    p = dec_mul(p, p);
    if ((e >> i) & 1) p = dec_mul(p, a);
  }
  return p;
}

// ---------------------------------------------------------------- digits

Limbs digits_to_limbs(const ByteString &a) {
  return dec_from_lsd(a->data, a->length);
}

// The value v written as exactly len digits, least significant first.
static ByteString limbs_to_digits(const Limbs &v, int64_t len) {
  ByteString s = make_bytes_of_length(len);
  dec_write_lsd(v, s->data, len);
  return s;
}

// Length of a product of an la-digit and an lb-digit string whose value is
// v: one digit less than la + lb unless the product needs them all.
static int64_t product_length(int64_t la, int64_t lb, const Limbs &v) {
  if (la == 0 || lb == 0) return 0;
  int64_t base = la + lb - 1;
  return dec_digit_count(v) > base ? base + 1 : base;
}

ByteString digits_add(ByteString a, ByteString b) {
  int64_t len = a->length > b->length ? a->length : b->length;
  Limbs v = dec_add(digits_to_limbs(a), digits_to_limbs(b));
  release_bytes(a);
  release_bytes(b);
  if (dec_digit_count(v) > len) len++; // the final carry
  return limbs_to_digits(v, len);
}

ByteString digits_sub(ByteString a, ByteString b) {
  brem_assert(digits_less_equal(b, a));
  int64_t len = a->length;
  Limbs v = dec_sub(digits_to_limbs(a), digits_to_limbs(b));
  release_bytes(a);
  release_bytes(b);
  return limbs_to_digits(v, len);
}

ByteString digits_times_digit(ByteString a, int8_t d) {
  brem_assert(d >= 0 && d <= 9);
  int64_t len = a->length;
  Limbs v = digits_to_limbs(a);
  release_bytes(a);
  if (!v.empty()) {
    uint64_t hi = limbs_mul_1<D>(v.data(), v.data(), v.size(), (uint64_t)d);
    if (hi) v.push_back(hi);
    limbs_trim(v);
  }
  if (dec_digit_count(v) > len) len++;
  return limbs_to_digits(v, len);
}

ByteString digits_shift(ByteString a, int64_t n) {
  if (n >= 0) {
    ByteString s = make_bytes_of_length(a->length + n);
    memset(s->data, '0', (size_t)n);
    if (a->length) memcpy(s->data + n, a->data, (size_t)a->length);
    release_bytes(a);
    return s;
  }
  if (-n >= a->length) {
    release_bytes(a);
    return make_bytes("0");
  }
  ByteString s = slice_bytes(a, -n, a->length + n);
  release_bytes(a);
  return s;
}

ByteString digits_mul(ByteString a, ByteString b) {
  int64_t la = a->length, lb = b->length;
  Limbs v = dec_mul(digits_to_limbs(a), digits_to_limbs(b));
  release_bytes(a);
  release_bytes(b);
  return limbs_to_digits(v, product_length(la, lb, v));
}

ByteString digits_divide(ByteString a, ByteString b, bool truncate) {
  Limbs bv = digits_to_limbs(b);
  brem_assert(!bv.empty());
  Limbs q, r;
  dec_divmod(digits_to_limbs(a), bv, &q, &r);
  release_bytes(a);
  release_bytes(b);
  if (!truncate && !r.empty()) q = dec_add(q, Limbs{1});
  return limbs_to_digits(q, dec_digit_count(q));
}

ByteString digits_halve(ByteString a) {
  return digits_divide(a, make_bytes("2"), true);
}

ByteString digits_remainder(ByteString a, ByteString b) {
  Limbs bv = digits_to_limbs(b);
  brem_assert(!bv.empty());
  int64_t len = a->length;
  Limbs r;
  dec_divmod(digits_to_limbs(a), bv, nullptr, &r);
  release_bytes(a);
  release_bytes(b);
  return limbs_to_digits(r, len);
}

ByteString digits_power(ByteString a, ByteString e) {
  // a^0 = 1; a^1 = a as it is; a^e = (a^(e/2))^2, times a for odd e. The
  // squarings run from the top bit of e down, each product with the
  // length of digits_mul.
  Limbs ev = digits_to_limbs(e);
  release_bytes(e);
  if (ev.empty()) {
    release_bytes(a);
    return make_bytes("1");
  }
  Limbs av = digits_to_limbs(a);
  int64_t la = a->length;
  uint64_t eu;
  if (!dec_to_u64(ev, &eu)) {
    // An exponent of 2^64 or more: only a one-digit 0 or 1 (and the empty
    // string) stays representable; anything else cannot be held in memory.
    if (la <= 1 && (av.empty() || (av.size() == 1 && av[0] == 1))) return a;
    out_of_memory();
  }
  if (eu == 1) return a;
  release_bytes(a);
  Limbs p = av;
  int64_t lp = la;
  int top = 63 - __builtin_clzll(eu);
  for (int i = top - 1; i >= 0; i--) {
    p = dec_mul(p, p);
    lp = product_length(lp, lp, p);
    if ((eu >> i) & 1) {
      p = dec_mul(av, p);
      lp = product_length(la, lp, p);
    }
  }
  return limbs_to_digits(p, lp);
}

// Length of a without its high zeros.
static int64_t significant_length(const ByteString &a) {
  int64_t n = a->length;
  while (n > 0 && a->data[n - 1] == '0') n--;
  return n;
}

// -1, 0 or 1: a against b, high zeros ignored.
static int digits_compare(const ByteString &a, const ByteString &b) {
  int64_t na = significant_length(a), nb = significant_length(b);
  if (na != nb) return na < nb ? -1 : 1;
  for (int64_t i = na; i-- > 0;)
    if (a->data[i] != b->data[i]) return a->data[i] < b->data[i] ? -1 : 1;
  return 0;
}

bool digits_less(const ByteString &a, const ByteString &b) {
  return digits_compare(a, b) < 0;
}

bool digits_less_equal(const ByteString &a, const ByteString &b) {
  return digits_compare(a, b) <= 0;
}

bool digits_is_zero(const ByteString &a) { return significant_length(a) == 0; }

bool digits_is_one(const ByteString &a) {
  return a->length > 0 && a->data[0] == '1' && significant_length(a) == 1;
}

bool digits_is_even(const ByteString &a) {
  if (a->length == 0) return true;
  uint8_t c = a->data[0];
  return c == '0' || c == '2' || c == '4' || c == '6' || c == '8';
}

ByteString digits_to_text(ByteString a) {
  int64_t n = significant_length(a);
  if (n == 0) {
    release_bytes(a);
    return make_bytes("0");
  }
  ByteString s = make_bytes_of_length(n);
  for (int64_t i = 0; i < n; i++) s->data[i] = a->data[n - 1 - i];
  release_bytes(a);
  return s;
}

ByteString text_to_digits(ByteString t) {
  int64_t start = 0;
  while (start < t->length && t->data[start] == '0') start++;
  int64_t n = t->length - start;
  ByteString s = make_bytes_of_length(n);
  for (int64_t i = 0; i < n; i++) s->data[i] = t->data[t->length - 1 - i];
  release_bytes(t);
  return s;
}

// ---------------------------------------------------------------- hint texts

bool is_hint_text(const ByteString &t) {
  if (t->length == 0) return false;
  uint8_t c = t->data[0];
  if (c == '0') return t->data[1] != '0'; // data[length] is the NUL
  return c >= '1' && c <= '9';
}

void require_hint_text(const ByteString &t) { brem_assert(is_hint_text(t)); }

bool hint_text_is_non_negative(const ByteString &t) {
  require_hint_text(t);
  if (t->length == 1) return true; // "0" and one-digit numerals
  return t->data[0] != '0';
}

ByteString hint_text_negate(ByteString t) {
  require_hint_text(t);
  if (t->length == 1 && t->data[0] == '0') return t;
  ByteString r;
  if (t->data[0] == '0')
    r = slice_bytes(t, 1, t->length - 1);
  else
    r = concat_cstring_bytes("0", t);
  release_bytes(t);
  return r;
}

ByteString make_hint_text(bool non_negative, ByteString m) {
  brem_assert(m->length > 0);
  if (m->length == 1 && m->data[0] == '0') return m;
  brem_assert(m->data[0] != '0');
  if (non_negative) return m;
  ByteString r = concat_cstring_bytes("0", m);
  release_bytes(m);
  return r;
}

// Sign and magnitude of a hint text: a '0' in front of a longer text marks a
// negative number; the numeral is the run of digits after the sign, up to
// the first byte that is no digit (an empty run is zero).
static void hint_text_value(const ByteString &t, bool *negative, Limbs *mag) {
  const uint8_t *p = t->data;
  int64_t n = t->length, start = 0;
  bool neg = false;
  if (n > 1 && p[0] == '0') {
    neg = true;
    start = 1;
  }
  int64_t end = start;
  while (end < n && p[end] >= '0' && p[end] <= '9') end++;
  *mag = dec_from_msd(p + start, end - start);
  *negative = neg && !mag->empty();
}

// The hint text of the signed value (zero carries no sign).
static ByteString signed_text(bool negative, const Limbs &mag) {
  if (mag.empty()) return make_bytes("0");
  int64_t n = dec_digit_count(mag) + (negative ? 1 : 0);
  ByteString s = make_bytes_of_length(n);
  if (negative) s->data[0] = '0';
  dec_write_msd(mag, s->data + (negative ? 1 : 0));
  return s;
}

ByteString hint_text_add(ByteString a, ByteString b) {
  require_hint_text(a);
  require_hint_text(b);
  bool na, nb;
  Limbs ma, mb;
  hint_text_value(a, &na, &ma);
  hint_text_value(b, &nb, &mb);
  release_bytes(a);
  release_bytes(b);
  // Equal signs add the magnitudes; different signs subtract the smaller
  // magnitude from the larger and keep the larger one's sign.
  if (na == nb) return signed_text(na, dec_add(ma, mb));
  if (limbs_compare(ma, mb) < 0) return signed_text(nb, dec_sub(mb, ma));
  return signed_text(na, dec_sub(ma, mb));
}

ByteString hint_text_halve(ByteString t) {
  require_hint_text(t);
  bool neg;
  Limbs m;
  hint_text_value(t, &neg, &m);
  release_bytes(t);
  if (!m.empty()) limbs_divmod_1<D>(m.data(), m.data(), m.size(), 2);
  limbs_trim(m);
  return signed_text(neg, m);
}

Value hint_text_to_value(ByteString t) {
  require_hint_text(t);
  return atom_of_bytes(t);
}
