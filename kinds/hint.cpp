// hint.cpp - integer values on top of the decimal engine and the bit model.
//
// An operand is read once into IntRead: its sign and either a 64-bit
// magnitude (small) or decimal limbs (big). Texts are read from the atom's
// bytes in place; NumberLists through their bits. Results are built in a
// stack buffer (small) or written from limbs, and become one atom.
#include "kinds/hint.h"

#include <cstdlib>
#include <cstring>

#include "kinds/decimal.h"
#include "kinds/number.h"
#include "runtime/out_of_memory.h"

namespace {

struct IntRead {
  bool neg;   // never set for zero
  bool small; // mag holds the magnitude, else big does
  uint64_t mag;
  Limbs big; // decimal limbs
};

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The numeral of a hint text: after the sign mark, the run of digits up to
// the first byte that is no digit, leading zeros skipped (only a malformed
// text has any). negative is set for a '0' in front of a longer text.
struct Numeral {
  bool negative;
  const uint8_t *digits;
  int64_t count;
};

Numeral text_numeral(const uint8_t *t, int64_t n) {
  Numeral r{false, t, 0};
  int64_t start = 0;
  if (n > 1 && t[0] == '0') {
    r.negative = true;
    start = 1;
  }
  int64_t end = start + dec_digit_run(t + start, n - start);
  while (start < end && t[start] == '0') start++;
  r.digits = t + start;
  r.count = end - start;
  if (r.count == 0) r.negative = false;
  return r;
}

const char U64_MAX_TEXT[] = "18446744073709551615";

void read_numeral(const Numeral &nm, IntRead &r) {
  r.neg = nm.negative;
  bool fits = nm.count < 20 ||
              (nm.count == 20 && memcmp(nm.digits, U64_MAX_TEXT, 20) <= 0);
  if (fits) {
    uint64_t v = 0;
    for (int64_t i = 0; i < nm.count; i++) v = v * 10 + (uint64_t)(nm.digits[i] - '0');
    r.small = true;
    r.mag = v;
  } else {
    r.small = false;
    r.big = dec_from_msd(nm.digits, nm.count);
  }
}

// Sign and magnitude of R's hint reading (at least one data bit).
void read_bits(const Limbs &bits, IntRead &r) {
  int64_t c = bin_bit_length(bits) - 1;
  r.neg = false;
  r.small = true;
  r.mag = 0;
  if (c < 2) return; // zero (or no bits at all)
  r.neg = !bin_bit(bits, 1);
  Limbs m = bin_shift_right(bits, 2);
  if (m.size() == 1) {
    r.mag = m[0];
  } else {
    r.small = false;
    r.big = dec_from_bin(m);
  }
}

void read_int(const Node *v, IntRead &r) {
  int64_t s;
  if (small_int_of(v, &s)) { // the word the atom carries
    r.neg = s < 0;
    r.small = true;
    r.mag = s < 0 ? (uint64_t)0 - (uint64_t)s : (uint64_t)s;
    return;
  }
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    if (!is_digit(t[0])) { // the atom K
      r.neg = false;
      r.small = true;
      r.mag = 0;
      return;
    }
    read_numeral(text_numeral(t, atom_length_of(v)), r);
    return;
  }
  read_bits(number_bits_limbs(v), r);
}

bool int_is_zero(const IntRead &r) { return r.small ? r.mag == 0 : r.big.empty(); }

Limbs int_limbs(const IntRead &r) { return r.small ? dec_from_u64(r.mag) : r.big; }

Value atom_from(const uint8_t *p, int64_t n) {
  Node *a = make_atom_raw(p, n);
  retain_node(a);
  return a;
}

Value small_atom(bool neg, uint64_t mag) {
  if (mag < (uint64_t)SMALL_INT_BOUND) {
    Node *a = make_small_int_atom(neg ? -(int64_t)mag : (int64_t)mag);
    retain_node(a);
    return a;
  }
  uint8_t buf[24];
  int n = 0;
  if (neg && mag) buf[n++] = '0';
  n += dec_put_u64(mag, buf + n);
  return atom_from(buf, n);
}

Value wide_atom(bool neg, u128 mag) {
  if (!(mag >> 64)) return small_atom(neg, (uint64_t)mag);
  // Up to 39 digits: three pieces below 10^18, 10^18 and 10^3.
  constexpr uint64_t P = DecimalBase::BASE;
  uint64_t l0 = (uint64_t)(mag % P);
  u128 rest = mag / P;
  uint64_t l1 = (uint64_t)(rest % P), l2 = (uint64_t)(rest / P);
  Limbs l{l0, l1, l2};
  limbs_trim(l);
  uint8_t buf[48];
  int n = 0;
  if (neg) buf[n++] = '0';
  dec_write_msd(l, buf + n);
  n += (int)dec_digit_count(l);
  return atom_from(buf, n);
}

Value big_atom(bool neg, const Limbs &mag) {
  if (mag.empty()) return atom_from((const uint8_t *)"0", 1);
  int64_t n = dec_digit_count(mag) + (neg ? 1 : 0);
  ByteString s = make_bytes_of_length(n);
  if (neg) s->data[0] = '0';
  dec_write_msd(mag, s->data + (neg ? 1 : 0));
  return atom_of_bytes(s);
}

Value int_atom(bool neg, const IntRead &r) {
  return r.small ? small_atom(neg, r.mag) : big_atom(neg, r.big);
}

// -1, 0, 1 comparing magnitudes.
int compare_magnitudes(const IntRead &x, const IntRead &y) {
  if (x.small && y.small) return x.mag < y.mag ? -1 : (x.mag > y.mag ? 1 : 0);
  return limbs_compare(int_limbs(x), int_limbs(y));
}

// Signed sum of x and y (y's sign already flipped for a difference).
Value signed_sum(const IntRead &x, const IntRead &y) {
  if (x.small && y.small) {
    __int128 s = (x.neg ? -(__int128)x.mag : (__int128)x.mag) +
                 (y.neg ? -(__int128)y.mag : (__int128)y.mag);
    return s < 0 ? wide_atom(true, (u128)(-s)) : wide_atom(false, (u128)s);
  }
  Limbs a = int_limbs(x), b = int_limbs(y);
  // Equal signs add the magnitudes; different signs subtract the smaller
  // from the larger and keep the larger one's sign.
  if (x.neg == y.neg) return big_atom(x.neg, dec_add(a, b));
  int c = limbs_compare(a, b);
  if (c < 0) return big_atom(y.neg, dec_sub(b, a));
  return big_atom(x.neg, dec_sub(a, b));
}

Value make_z() { return make_atom_value("Z"); }

} // namespace

// ------------------------------------------------------------ machine words

Value make_hint(int64_t n) {
  if (n < 0) return small_atom(true, (uint64_t)0 - (uint64_t)n);
  return small_atom(false, (uint64_t)n);
}

Value make_hint_unsigned(uint64_t n) { return small_atom(false, n); }

int64_t read_hint_of(const Node *v) {
  int64_t s;
  if (small_int_of(v, &s)) return s;
  require_hint(v);
  uint64_t u;
  bool neg;
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    if (!is_digit(t[0])) return 0; // K
    // |v| mod 2^64 by wrapping arithmetic over the numeral's digits.
    Numeral nm = text_numeral(t, atom_length_of(v));
    u = 0;
    for (int64_t i = 0; i < nm.count; i++) u = u * 10 + (uint64_t)(nm.digits[i] - '0');
    neg = nm.negative;
  } else {
    Limbs r = number_bits_limbs(v);
    if (bin_bit_length(r) - 1 < 2) return 0;
    neg = !bin_bit(r, 1);
    uint64_t lo = r[0], hi = r.size() > 1 ? r[1] : 0;
    u = (lo >> 2) | (hi << 62); // raw bits 2 to 65
  }
  return (int64_t)(neg ? (uint64_t)0 - u : u);
}

int64_t read_hint(Value v) {
  int64_t r = read_hint_of(v);
  release_value(v);
  return r;
}

int64_t hint_to_i64(Value v) { return read_hint(v); }

// ------------------------------------------------------------ tests

bool is_hint_of(const Node *v) {
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    if (t[0] == 'K') return true;
    if (t[0] == '0') return t[1] != '0';
    return t[0] >= '1' && t[0] <= '9';
  }
  const Node *f = app_fun(v);
  if (!is_app(f)) return false;
  const Node *j = app_fun(f), *b = app_arg(f);
  return is_atom(j) && atom_chars(j)[0] == 'J' && is_atom(b) &&
         atom_chars(b)[0] == 'K';
}

bool is_hint(Value v) {
  bool r = is_hint_of(v);
  release_value(v);
  return r;
}

void require_hint(const Node *v) { brem_assert(is_hint_of(v)); }

ByteString hint_text(Value v) {
  require_hint(v);
  if (is_atom(v)) {
    ByteString s = atom_text(v);
    release_value(v);
    return s;
  }
  return number_to_text_inner(v);
}

// A text atom made of digits only (so its numeral is read exactly).
static bool is_clean_text(const Node *v) {
  if (!is_atom(v)) return false;
  const uint8_t *t = atom_chars(v);
  int64_t n = atom_length_of(v);
  return n > 0 && dec_digit_run(t, n) == n;
}

Value hint_magnitude(Value v) {
  require_hint(v);
  if (is_atom(v) && (!is_digit(atom_chars(v)[0]) || is_clean_text(v))) {
    const uint8_t *t = atom_chars(v);
    int64_t n = atom_length_of(v);
    // K, "0" and non-negative texts as they are; a negative text loses its
    // sign mark.
    if (t[0] != '0' || n == 1) return v;
    Value r = atom_from(t + 1, n - 1);
    release_value(v);
    return r;
  }
  IntRead x;
  read_int(v, x);
  release_value(v);
  return int_atom(false, x);
}

ByteString hint_magnitude_digits(Value v) {
  require_hint(v);
  IntRead x;
  read_int(v, x);
  release_value(v);
  Limbs m = int_limbs(x);
  int64_t n = dec_digit_count(m);
  ByteString s = make_bytes_of_length(n);
  dec_write_lsd(m, s->data, n);
  return s;
}

bool hint_is_non_negative(Value v) {
  bool r;
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    // A '0' in front of a numeral marks a negative text.
    r = !(t[0] == '0' && atom_length_of(v) > 1 && is_digit(t[1]) &&
          text_numeral(t, atom_length_of(v)).count > 0);
  } else {
    IntRead x;
    read_int(v, x);
    r = !x.neg;
  }
  release_value(v);
  return r;
}

bool hint_is_zero(Value v) {
  IntRead x;
  read_int(v, x);
  release_value(v);
  return int_is_zero(x);
}

bool hint_is_zero_checked(Value v) { return hint_is_zero(v); }

// |v| is even; zero is even.
static bool magnitude_even(const Node *v) {
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    if (!is_digit(t[0])) return true; // K
    Numeral nm = text_numeral(t, atom_length_of(v));
    return nm.count == 0 || (nm.digits[nm.count - 1] - '0') % 2 == 0;
  }
  Limbs r = number_bits_limbs(v);
  int64_t c = bin_bit_length(r) - 1;
  if (c < 2) return true;   // zero
  if (c == 2) return false; // magnitude 1
  return !bin_bit(r, 2);
}

bool hint_is_even(Value v) {
  require_hint(v);
  bool r = magnitude_even(v);
  release_value(v);
  return r;
}

bool hint_is_odd(Value v) {
  require_hint(v);
  bool r = !magnitude_even(v);
  release_value(v);
  return r;
}

static bool unsigned_form(const Node *v) {
  if (is_atom(v)) {
    const uint8_t *t = atom_chars(v);
    if (t[0] == 'K') return true;
    if (t[0] == '0') return atom_length_of(v) == 1;
    return t[0] >= '1' && t[0] <= '9';
  }
  if (!is_hint_of(v)) return false;
  IntRead x;
  read_int(v, x);
  return !x.neg;
}

bool is_unsigned_number_form(Value v) {
  bool r = unsigned_form(v);
  release_value(v);
  return r;
}

void require_unsigned_number_form(const Node *v) { brem_assert(unsigned_form(v)); }

// Bit count of a digit-first text: the index of its R's sentinel.
static int64_t text_bit_count(const Node *atom) {
  return bin_bit_length(text_bits_limbs(atom_chars(atom), atom_length_of(atom))) - 1;
}

int64_t number_bit_count(Value v) {
  require_hint(v);
  int64_t count = 0;
  const Node *cur = v;
  while (is_app(cur)) {
    const Node *f = app_fun(cur);
    // A malformed cell ends the list as K would.
    if (!is_app(f) || !is_atom(app_fun(f)) || atom_chars(app_fun(f))[0] != 'J' ||
        !is_atom(app_arg(f)) ||
        (atom_chars(app_arg(f))[0] != 'K' && atom_chars(app_arg(f))[0] != 'H'))
      break;
    count++;
    cur = app_arg(cur);
  }
  if (is_atom(cur) && is_digit(atom_chars(cur)[0])) count += text_bit_count(cur);
  release_value(v);
  return count;
}

bool is_well_formed_number(Value v) {
  const Node *cur = v;
  bool ok = false;
  for (;;) {
    if (is_atom(cur)) {
      uint8_t c = atom_chars(cur)[0];
      ok = is_digit(c) || (cur != v && c == 'K');
      break;
    }
    const Node *f = app_fun(cur);
    if (!is_app(f) || !is_atom(app_fun(f)) || atom_chars(app_fun(f))[0] != 'J' ||
        !is_atom(app_arg(f)) ||
        (atom_chars(app_arg(f))[0] != 'K' && atom_chars(app_arg(f))[0] != 'H'))
      break;
    cur = app_arg(cur);
  }
  release_value(v);
  return ok;
}

// ------------------------------------------------------------ arithmetic

// Reads both operands (hints) and releases them.
static void read_pair(Value a, Value b, IntRead &x, IntRead &y) {
  require_hint(a);
  require_hint(b);
  read_int(a, x);
  read_int(b, y);
  release_value(a);
  release_value(b);
}

bool hint_less(Value a, Value b) {
  IntRead x, y;
  read_pair(a, b, x, y);
  // The negative one is the smaller; for two negatives the larger
  // magnitude is the smaller value.
  if (x.neg != y.neg) return x.neg;
  int c = compare_magnitudes(x, y);
  return x.neg ? c > 0 : c < 0;
}

bool hint_greater_equal(Value a, Value b) { return !hint_less(a, b); }

Value hint_plus(Value a, Value b) {
  IntRead x, y;
  read_pair(a, b, x, y);
  return signed_sum(x, y);
}

Value hint_dash(Value a, Value b) {
  IntRead x, y;
  read_pair(a, b, x, y);
  // a - b = a + (-b).
  y.neg = !y.neg && !int_is_zero(y);
  return signed_sum(x, y);
}

Value hint_mult(Value a, Value b) {
  IntRead x, y;
  read_pair(a, b, x, y);
  bool neg = x.neg != y.neg;
  if (x.small && y.small) return wide_atom(neg, (u128)x.mag * y.mag);
  Limbs p = dec_mul(int_limbs(x), int_limbs(y));
  return big_atom(neg && !p.empty(), p);
}

// floor (truncate) or ceil of |x| / |y|, |y| not zero; sets q.
static void divide_magnitudes(bool truncate, const IntRead &x, const IntRead &y,
                              IntRead &q) {
  if (x.small && y.small) {
    q.small = true;
    q.mag = x.mag / y.mag;
    if (!truncate && x.mag % y.mag) q.mag++; // cannot wrap: y.mag >= 2 here
    return;
  }
  Limbs qq, rr;
  dec_divmod(int_limbs(x), int_limbs(y), &qq, &rr);
  if (!truncate && !rr.empty()) qq = dec_add(qq, Limbs{1});
  q.small = false;
  q.big = std::move(qq);
}

Value hint_over(Value a, Value b) {
  IntRead x, y;
  read_pair(a, b, x, y);
  if (int_is_zero(y)) return make_z();
  // Equal signs truncate |a| / |b|; different signs take the ceiling and
  // negate it, which is the floor of a / b.
  bool differ = x.neg != y.neg;
  IntRead q;
  divide_magnitudes(!differ, x, y, q);
  return int_atom(differ && !int_is_zero(q), q);
}

Value hint_divide_magnitudes(bool truncate, Value a, Value b) {
  require_unsigned_number_form(a);
  require_unsigned_number_form(b);
  IntRead x, y;
  read_int(a, x);
  read_int(b, y);
  release_value(a);
  release_value(b);
  if (int_is_zero(y)) return make_atom_value("K");
  IntRead q;
  divide_magnitudes(truncate, x, y, q);
  return int_atom(false, q);
}

Value hint_cent(Value a, Value b) {
  IntRead x, y;
  read_pair(a, b, x, y);
  if (int_is_zero(y)) return make_z();
  // r = |a| mod |b|; with different signs the remainder is |b| - r (or 0).
  bool differ = x.neg != y.neg;
  if (x.small && y.small) {
    uint64_t r = x.mag % y.mag;
    if (differ && r) r = y.mag - r;
    return small_atom(false, r);
  }
  Limbs ym = int_limbs(y), r;
  dec_divmod(int_limbs(x), ym, nullptr, &r);
  if (differ && !r.empty()) r = dec_sub(ym, r);
  return big_atom(false, r);
}

Value hint_power(Value a, Value e) {
  IntRead x, y;
  read_pair(a, e, x, y);
  if (y.neg) return small_atom(false, 0);
  if (int_is_zero(y)) return small_atom(false, 1); // also 0^0
  // Negative only for a negative base and an odd exponent.
  bool odd = y.small ? (y.mag & 1) : (y.big[0] & 1);
  bool neg = x.neg && odd;
  if (int_is_zero(x)) return small_atom(false, 0);
  if (x.small && x.mag == 1) return small_atom(neg, 1);
  // |a| >= 2: the result has at least e bits. Exponents beyond 2^40 ask
  // for more memory than any machine has; that ends the process like a
  // failed allocation.
  if (!y.small || y.mag > ((uint64_t)1 << 40)) out_of_memory();
  if (x.small && y.mag < 128) {
    // Small powers by square and multiply in 128 bits while they fit.
    u128 base = x.mag, acc = 1;
    uint64_t k = y.mag;
    bool fits = true;
    while (fits) {
      if (k & 1) fits = !__builtin_mul_overflow(acc, base, &acc);
      k >>= 1;
      if (!k) break;
      if (fits) fits = !__builtin_mul_overflow(base, base, &base);
    }
    if (fits) return wide_atom(neg, acc);
  }
  return big_atom(neg, dec_pow(int_limbs(x), y.mag));
}

Value hint_negate(Value a) {
  require_hint(a);
  if (is_atom(a) && (!is_digit(atom_chars(a)[0]) || is_clean_text(a))) {
    const uint8_t *t = atom_chars(a);
    int64_t n = atom_length_of(a);
    if (!is_digit(t[0]) || (n == 1 && t[0] == '0')) return a; // K and "0"
    Value r;
    if (t[0] == '0') {
      r = atom_from(t + 1, n - 1); // -(-m) = m
    } else {
      ByteString s = make_bytes_of_length(n + 1); // -m = '0' m
      s->data[0] = '0';
      memcpy(s->data + 1, t, (size_t)n);
      r = atom_of_bytes(s);
    }
    release_value(a);
    return r;
  }
  IntRead x;
  read_int(a, x);
  release_value(a);
  return int_atom(!x.neg && !int_is_zero(x), x);
}

// ------------------------------------------------------------ conversions

ByteString hint_to_signed_bits(Value v) {
  require_hint(v);
  Limbs r = number_bits_limbs(v);
  release_value(v);
  int64_t bytes = (bin_bit_length(r) + 7) / 8;
  return bin_to_bytes(bin_shift_right(r, 1), bytes > 0 ? bytes : 1);
}

// Spreads the 32 low bits of x to the even bit positions.
static uint64_t spread_bits(uint64_t x) {
  x &= 0xFFFFFFFFu;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}

Value hint_to_numb(Value v) {
  require_hint(v);
  Limbs r = number_bits_limbs(v);
  release_value(v);
  Limbs s = bin_shift_right(r, 1); // d1 at bit 0, sentinel last
  if (bin_bit_length(s) <= 1) return make_atom_value("00");
  // numb R: bit 0 the mark 0, bit 1 the sign, bit 2i for bit i >= 1 of S,
  // so magnitude bit k (S bit k + 1) is the term 2^k at DyadicBits bit
  // 2k + 1.
  Limbs m = bin_shift_right(s, 1);
  Limbs w(2 * m.size(), 0);
  for (size_t i = 0; i < m.size(); i++) {
    w[2 * i] = spread_bits(m[i]);
    w[2 * i + 1] = spread_bits(m[i] >> 32);
  }
  limbs_trim(w);
  Limbs n = bin_shift_left(w, 2);
  if (s[0] & 1) n[0] |= 2;
  return atom_of_bytes(bits_limbs_to_text(n));
}

Value hint_to_double(Value v) {
  require_hint(v);
  IntRead x;
  read_int(v, x);
  release_value(v);
  double d;
  if (x.small) {
    d = (double)x.mag; // rounds to nearest, as strtod does
  } else {
    ByteString t = dec_to_text(x.big);
    d = strtod((const char *)t->data, nullptr);
    release_bytes(t);
  }
  if (x.neg) d = -d;
  uint8_t buf[9];
  buf[0] = ' ';
  memcpy(buf + 1, &d, 8);
  return atom_from(buf, 9);
}
