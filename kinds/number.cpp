// number.cpp - the bit model of numbers: the text codec, NumberList
// reading, the BitString operations and binary <-> decimal conversion.
//
// Bits are held as binary limbs while computing. Decimal numerals convert
// to binary by splitting at a power-of-two number of decimal limbs,
// converting both halves and joining them with one Karatsuba product by a
// cached (10^18)^(2^k); binary converts to decimal the same way with cached
// (2^64)^(2^k) in decimal limbs. Values whose R fits in a machine word skip
// the limbs altogether.
#include "kinds/number.h"

#include <cstring>

using B2 = BinaryBase;

// ---------------------------------------------------------------- limbs

Limbs bin_from_bytes(const uint8_t *p, int64_t n) {
  brem_assert(n >= 0);
  Limbs r((size_t)((n + 7) / 8), 0);
  if (n) memcpy(r.data(), p, (size_t)n); // little-endian host
  limbs_trim(r);
  return r;
}

int64_t bin_bit_length(const Limbs &a) {
  if (a.empty()) return 0;
  return (int64_t)(a.size() - 1) * 64 + (64 - __builtin_clzll(a.back()));
}

ByteString bin_to_bytes(const Limbs &a, int64_t nbytes) {
  brem_assert((bin_bit_length(a) + 7) / 8 <= nbytes);
  ByteString s = make_bytes_of_length(nbytes);
  memset(s->data, 0, (size_t)nbytes);
  int64_t have = (int64_t)a.size() * 8;
  if (have > nbytes) have = nbytes;
  if (have) memcpy(s->data, a.data(), (size_t)have);
  return s;
}

// The bytes of a, as few as hold it (at least min_bytes).
static ByteString bin_bytes(const Limbs &a, int64_t min_bytes = 1) {
  int64_t n = (bin_bit_length(a) + 7) / 8;
  return bin_to_bytes(a, n > min_bytes ? n : min_bytes);
}

void bin_set_bit(Limbs &a, int64_t i) {
  size_t w = (size_t)(i >> 6);
  if (w >= a.size()) a.resize(w + 1, 0);
  a[w] |= (uint64_t)1 << (i & 63);
}

Limbs bin_shift_left(const Limbs &a, int64_t n) {
  brem_assert(n >= 0);
  if (a.empty()) return Limbs();
  size_t w = (size_t)(n >> 6);
  int b = (int)(n & 63);
  Limbs r(a.size() + w + 1, 0);
  for (size_t i = 0; i < a.size(); i++) {
    r[i + w] |= a[i] << b;
    if (b) r[i + w + 1] |= a[i] >> (64 - b);
  }
  limbs_trim(r);
  return r;
}

Limbs bin_shift_right(const Limbs &a, int64_t n) {
  brem_assert(n >= 0);
  size_t w = (size_t)(n >> 6);
  if (w >= a.size()) return Limbs();
  int b = (int)(n & 63);
  Limbs r(a.size() - w);
  for (size_t i = 0; i < r.size(); i++) {
    uint64_t lo = a[i + w] >> b;
    uint64_t hi = (b && i + w + 1 < a.size()) ? a[i + w + 1] << (64 - b) : 0;
    r[i] = lo | hi;
  }
  limbs_trim(r);
  return r;
}

// ------------------------------------------------- binary <-> decimal

// Pieces of at most this many limbs convert by Horner's rule.
static constexpr size_t CONVERT_THRESHOLD = 24;

// (10^18)^(2^k) in binary, and (2^64)^(2^k) in decimal, built on demand.
static const Limbs &binary_power_of_base(size_t k) {
  static std::vector<Limbs> powers;
  if (powers.empty()) powers.push_back(Limbs{DecimalBase::BASE});
  while (powers.size() <= k)
    powers.push_back(limbs_product<B2>(powers.back(), powers.back()));
  return powers[k];
}

static const Limbs &decimal_power_of_word(size_t k) {
  static std::vector<Limbs> powers;
  // 2^64 = 18 * 10^18 + 446744073709551616.
  if (powers.empty()) powers.push_back(Limbs{446744073709551616ull, 18});
  while (powers.size() <= k)
    powers.push_back(dec_mul(powers.back(), powers.back()));
  return powers[k];
}

// Largest k with 2^k < n (n >= 2).
static size_t split_exponent(size_t n) {
  size_t k = 0;
  while (((size_t)2 << k) < n) k++;
  return k;
}

static Limbs bin_from_dec_range(const uint64_t *x, size_t n) {
  if (n <= CONVERT_THRESHOLD) {
    // acc = acc 10^18 + x[i], from the top limb down.
    Limbs acc(n + 1, 0);
    size_t used = 0;
    for (size_t i = n; i-- > 0;) {
      uint64_t hi = limbs_mul_1<B2>(acc.data(), acc.data(), used, DecimalBase::BASE);
      if (hi) acc[used++] = hi;
      uint64_t c = limbs_add_1<B2>(acc.data(), acc.data(), used, x[i]);
      if (c) acc[used++] = c;
    }
    acc.resize(used);
    limbs_trim(acc);
    return acc;
  }
  size_t k = split_exponent(n), h = (size_t)1 << k;
  // x = high (10^18)^h + low.
  Limbs low = bin_from_dec_range(x, h);
  Limbs high = bin_from_dec_range(x + h, n - h);
  return limbs_sum<B2>(limbs_product<B2>(high, binary_power_of_base(k)), low);
}

Limbs bin_from_dec(const Limbs &dec) {
  return bin_from_dec_range(dec.data(), dec.size());
}

static Limbs dec_from_bin_range(const uint64_t *x, size_t n) {
  if (n <= CONVERT_THRESHOLD) {
    // acc = acc 2^64 + x[i] in two steps of 2^32, from the top word down.
    Limbs acc(2 * n + 2, 0);
    size_t used = 0;
    for (size_t i = n; i-- > 0;) {
      for (int half = 1; half >= 0; half--) {
        uint64_t part = half ? x[i] >> 32 : x[i] & 0xFFFFFFFFu;
        uint64_t hi = limbs_mul_1<DecimalBase>(acc.data(), acc.data(), used,
                                                (uint64_t)1 << 32);
        if (hi) acc[used++] = hi;
        uint64_t c = limbs_add_1<DecimalBase>(acc.data(), acc.data(), used, part);
        if (c) acc[used++] = c;
      }
    }
    acc.resize(used);
    limbs_trim(acc);
    return acc;
  }
  size_t k = split_exponent(n), h = (size_t)1 << k;
  Limbs low = dec_from_bin_range(x, h);
  Limbs high = dec_from_bin_range(x + h, n - h);
  return dec_add(dec_mul(high, decimal_power_of_word(k)), low);
}

Limbs dec_from_bin(const Limbs &bin) {
  return dec_from_bin_range(bin.data(), bin.size());
}

// ---------------------------------------------------------------- codec

// Length of the run of decimal digits at p (at most n bytes).
static int64_t digit_run(const uint8_t *p, int64_t n) {
  int64_t i = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') i++;
  return i;
}

// True when every one of the n bytes is a digit.
static bool all_digits(const uint8_t *p, int64_t n) { return digit_run(p, n) == n; }

// Where the numeral of a digit-first text lies and what R it gives: kind
// (hint or numb), sign, and for a numb the run z of zeros after "00".
struct TextShape {
  bool numb;
  bool negative;
  int64_t zeros;
  const uint8_t *digits;
  int64_t count; // digits of the numeral, without leading zeros; 0: none
};

static TextShape text_shape(const uint8_t *t, int64_t n) {
  TextShape s{false, false, 0, t, 0};
  int64_t start = 0;
  if (n >= 2 && t[0] == '0' && t[1] == '0') {
    s.numb = true;
    int64_t z = 0;
    while (2 + z < n && t[2 + z] == '0') z++;
    s.zeros = z;
    start = 2 + z;
  } else if (n >= 2 && t[0] == '0') {
    s.negative = true;
    start = 1;
  }
  int64_t run = digit_run(t + start, n - start);
  // Only a malformed numeral can have leading zeros ("0" itself has none
  // left once its sign position is taken): skip them.
  while (run > 0 && t[start] == '0') {
    start++;
    run--;
  }
  s.digits = t + start;
  s.count = run;
  if (!s.numb && run == 0) s.negative = false; // an empty numeral is zero
  return s;
}

static uint64_t small_numeral(const uint8_t *p, int64_t n) {
  uint64_t v = 0;
  for (int64_t i = 0; i < n; i++) v = v * 10 + (uint64_t)(p[i] - '0');
  return v;
}

// R of a shape whose numeral has at most 18 digits, when it fits in 63 bits.
static bool shape_small_bits(const TextShape &s, uint64_t *r) {
  if (s.count > 18) return false;
  uint64_t d = small_numeral(s.digits, s.count);
  if (!s.numb) {
    // D: 4D + 3; "0" D: 4D + 1; zero: 3.
    *r = d == 0 ? 3 : 4 * d + (s.negative ? 1 : 3);
    return true;
  }
  int64_t dl = d ? 64 - __builtin_clzll(d) : 0;
  if (s.zeros + 2 + dl > 63) return false;
  // 2^(z+1) + D 2^(z+2).
  *r = ((uint64_t)1 << (s.zeros + 1)) | (d << (s.zeros + 2));
  return true;
}

static Limbs shape_bits(const TextShape &s) {
  uint64_t small;
  if (shape_small_bits(s, &small)) return Limbs{small};
  Limbs d = bin_from_dec(dec_from_msd(s.digits, s.count));
  if (!s.numb) {
    if (d.empty()) return Limbs{3};
    Limbs r = bin_shift_left(d, 2);
    r[0] |= s.negative ? 1 : 3;
    return r;
  }
  Limbs r = bin_shift_left(d, s.zeros + 2);
  bin_set_bit(r, s.zeros + 1);
  return r;
}

Limbs text_bits_limbs(const uint8_t *t, int64_t n) {
  brem_assert(n > 0);
  return shape_bits(text_shape(t, n));
}

// The text of a prefix (sign mark or "00" and zeros) followed by V (V may
// be zero only when no numeral follows).
static ByteString prefixed_text(int64_t prefix_zeros, const Limbs &v) {
  int64_t nd = dec_digit_count(v);
  ByteString s = make_bytes_of_length(prefix_zeros + nd);
  memset(s->data, '0', (size_t)prefix_zeros);
  if (nd) dec_write_msd(v, s->data + prefix_zeros);
  return s;
}

static ByteString small_bits_text(uint64_t r) {
  brem_assert(r >= 2);
  int n = 63 - __builtin_clzll(r); // index of the sentinel
  uint8_t buf[96];
  int len = 0;
  if (r & 1) {
    // hint: V = R >> 2, '0' in front when d1 = 0.
    if (n == 1) return make_bytes("0");
    if (!(r & 2)) buf[len++] = '0';
    len += dec_put_u64(r >> 2, buf + len);
  } else {
    int i = __builtin_ctzll(r); // first set bit from index 1
    buf[len++] = '0';
    buf[len++] = '0';
    for (int k = 0; k < i - 1; k++) buf[len++] = '0';
    if (i != n) len += dec_put_u64(r >> (i + 1), buf + len);
  }
  ByteString s = make_bytes_of_length(len);
  memcpy(s->data, buf, (size_t)len);
  return s;
}

ByteString bits_limbs_to_text(const Limbs &r) {
  brem_assert(!r.empty() && (r.size() > 1 || r[0] >= 2));
  if (r.size() == 1) return small_bits_text(r[0]);
  int64_t n = bin_bit_length(r) - 1;
  if (r[0] & 1) {
    // hint of magnitude R >> 2 (at least 1 here).
    return prefixed_text((r[0] & 2) ? 0 : 1, dec_from_bin(bin_shift_right(r, 2)));
  }
  // numb: the first set bit i >= 1; z = i - 1 zeros follow "00".
  int64_t i = 1;
  while (!bin_bit(r, i)) i++;
  if (i == n) return prefixed_text(2 + (i - 1), Limbs());
  return prefixed_text(2 + (i - 1), dec_from_bin(bin_shift_right(r, i + 1)));
}

// ------------------------------------------------------------ number lists

static inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The bit of a well-formed cell ((J b) rest), or -1.
static int cell_bit(const Node *cell) {
  if (!is_app(cell)) return -1;
  const Node *f = app_fun(cell);
  if (!is_app(f)) return -1;
  const Node *j = app_fun(f), *b = app_arg(f);
  if (!is_atom(j) || atom_chars(j)[0] != 'J' || !is_atom(b)) return -1;
  uint8_t c = atom_chars(b)[0];
  if (c == 'K') return 1;
  if (c == 'H') return 0;
  return -1;
}

Limbs number_bits_limbs(const Node *v) {
  if (is_atom(v)) {
    uint8_t c = atom_chars(v)[0];
    if (is_digit(c)) return text_bits_limbs(atom_chars(v), atom_length_of(v));
    return Limbs{1}; // K (and anything else): no bits
  }
  // Walk the cells with a loop; the bits so far sit below index c.
  Limbs w;
  int64_t c = 0;
  const Node *cur = v;
  for (;;) {
    int b = cell_bit(cur);
    if (b < 0) break; // the end, or a malformed cell read as the end K
    if (b) bin_set_bit(w, c);
    c++;
    cur = app_arg(cur);
  }
  if (is_atom(cur) && is_digit(atom_chars(cur)[0])) {
    // The tail's whole bit sequence, sentinel included, follows.
    Limbs t = text_bits_limbs(atom_chars(cur), atom_length_of(cur));
    return limbs_sum<B2>(w, bin_shift_left(t, c));
  }
  bin_set_bit(w, c);
  return w;
}

// ------------------------------------------------------------ number level

bool is_number_of(const Node *v) {
  if (is_atom(v)) {
    uint8_t c = atom_chars(v)[0];
    return c == 'K' || is_digit(c);
  }
  const Node *f = app_fun(v);
  if (!is_app(f)) return false;
  const Node *j = app_fun(f), *b = app_arg(f);
  if (!is_atom(j) || atom_chars(j)[0] != 'J' || !is_atom(b)) return false;
  uint8_t c = atom_chars(b)[0];
  return c == 'H' || c == 'K';
}

bool is_number(Value v) {
  bool r = is_number_of(v);
  release_value(v);
  return r;
}

void require_number(const Node *v) { brem_assert(is_number_of(v)); }

ByteString number_to_bits(Value v) {
  require_number(v);
  ByteString s = bin_bytes(number_bits_limbs(v));
  release_value(v);
  return s;
}

ByteString number_to_text(Value v) {
  require_number(v);
  ByteString s;
  if (is_atom(v) && atom_chars(v)[0] == 'K') {
    s = make_bytes("K");
  } else if (is_atom(v) && all_digits(atom_chars(v), atom_length_of(v))) {
    s = atom_text(v); // every all-digit text is canonical
  } else {
    s = bits_limbs_to_text(number_bits_limbs(v));
  }
  release_value(v);
  return s;
}

ByteString number_to_text_inner(Value v) { return number_to_text(v); }

ByteString text_to_bits(ByteString text) {
  brem_assert(text->length > 0);
  ByteString s = bin_bytes(text_bits_limbs(text->data, text->length));
  release_bytes(text);
  return s;
}

ByteString bits_to_number_text(ByteString r) {
  Limbs l = bin_from_bytes(r->data, r->length);
  release_bytes(r);
  brem_assert(!l.empty() && (l.size() > 1 || l[0] >= 2));
  return bits_limbs_to_text(l);
}

Value bits_to_number(ByteString r) {
  Limbs l = bin_from_bytes(r->data, r->length);
  release_bytes(r);
  brem_assert(!l.empty());
  if (l.size() == 1 && l[0] == 1) return make_atom_value("K");
  return atom_of_bytes(bits_limbs_to_text(l));
}

Value bits_to_number_list(ByteString r) {
  bits_assert_normalised(r);
  Limbs l = bin_from_bytes(r->data, r->length);
  release_bytes(r);
  int64_t n = bin_bit_length(l) - 1;
  Node *j = make_atom("J"), *k = make_atom("K"), *h = make_atom("H");
  retain_node(j);
  retain_node(k);
  retain_node(h);
  // From the last data bit out: result = ((J b) result), so d0 is outermost.
  Value result = copy_value(k);
  for (int64_t i = n; i-- > 0;) {
    Value b = copy_value(bin_bit(l, i) ? k : h);
    result = make_application(make_application(copy_value(j), b), result);
  }
  release_node(j);
  release_node(k);
  release_node(h);
  return result;
}

ByteString bits_concat(ByteString a, ByteString b) {
  bits_assert_normalised(a);
  bits_assert_normalised(b);
  int64_t ca = bits_count(a);
  Limbs la = bin_from_bytes(a->data, a->length);
  Limbs lb = bin_from_bytes(b->data, b->length);
  release_bytes(a);
  release_bytes(b);
  la[(size_t)(ca >> 6)] &= ~((uint64_t)1 << (ca & 63)); // drop a's sentinel
  limbs_trim(la);
  return bin_bytes(limbs_sum<B2>(la, bin_shift_left(lb, ca)));
}

bool number_units_bit(Value v) {
  require_number(v);
  Limbs r = number_bits_limbs(v);
  release_value(v);
  int64_t c = bin_bit_length(r) - 1;
  if (c < 2) return false;
  if (c == 2) return true;
  return bin_bit(r, 2);
}

uint64_t number_magnitude_u64(Value v) {
  require_number(v);
  Limbs r = number_bits_limbs(v);
  release_value(v);
  uint64_t lo = r.size() > 0 ? r[0] : 0, hi = r.size() > 1 ? r[1] : 0;
  return (lo >> 2) | (hi << 62);
}

static Value first_bit_of(const uint8_t *t, int64_t n) {
  return make_atom_value(n >= 2 && t[0] == '0' && t[1] == '0' ? "H" : "K");
}

static Value rest_of(const uint8_t *t, int64_t n) {
  brem_assert(n > 0);
  TextShape s = text_shape(t, n);
  uint64_t small;
  if (shape_small_bits(s, &small)) {
    // R = 2 or 3: one data bit, nothing left.
    if (small < 4) return make_atom_value("K");
    return atom_of_bytes(small_bits_text(small >> 1));
  }
  Limbs r = shape_bits(s);
  // d1 ... d(n-1) under the same sentinel: R shifted down one bit.
  return atom_of_bytes(bits_limbs_to_text(bin_shift_right(r, 1)));
}

Value number_text_first_bit(ByteString text) {
  Value r = first_bit_of(text->data, text->length);
  release_bytes(text);
  return r;
}

Value number_text_rest(ByteString text) {
  Value r = rest_of(text->data, text->length);
  release_bytes(text);
  return r;
}

Value number_atom_first_bit(const Node *atom) {
  brem_assert(is_atom(atom));
  return first_bit_of(atom_chars(atom), atom_length_of(atom));
}

Value number_atom_rest(const Node *atom) {
  brem_assert(is_atom(atom));
  return rest_of(atom_chars(atom), atom_length_of(atom));
}

// ------------------------------------------------------------ BitStrings

bool bits_is_normalised(const ByteString &s) {
  return s->length > 0 && s->data[s->length - 1] != 0;
}

void bits_assert_normalised(const ByteString &s) {
  brem_assert(bits_is_normalised(s));
}

bool bits_is_number(const ByteString &s) {
  return bits_is_normalised(s) && !(s->length == 1 && s->data[0] == 1);
}

int64_t bits_count(const ByteString &s) {
  bits_assert_normalised(s);
  return 8 * (s->length - 1) + (31 - __builtin_clz(s->data[s->length - 1]));
}

bool bits_data_bit(int64_t i, const ByteString &s) {
  brem_assert(i >= 0 && i < bits_count(s));
  return (s->data[i >> 3] >> (i & 7)) & 1;
}

bool bits_get(int64_t i, const ByteString &s) {
  brem_assert(i >= 0);
  if (i >= 8 * s->length) return false;
  return (s->data[i >> 3] >> (i & 7)) & 1;
}

void bits_set(int64_t i, bool b, ByteString &s) {
  brem_assert(i >= 0);
  int64_t byte = i >> 3;
  if (byte >= s->length) {
    // Grow with zero bytes until bit i exists (also when clearing it).
    ByteString g = make_bytes_of_length(byte + 1);
    memset(g->data, 0, (size_t)(byte + 1));
    if (s->length) memcpy(g->data, s->data, (size_t)s->length);
    release_bytes(s);
    s = g;
  }
  uint8_t &cell = bytes_ref_at(s, byte);
  uint8_t mask = (uint8_t)(1u << (i & 7));
  cell = b ? (uint8_t)(cell | mask) : (uint8_t)(cell & ~mask);
}

int64_t bits_length(const ByteString &s) {
  for (int64_t i = s->length; i-- > 0;)
    if (s->data[i]) return 8 * i + (32 - __builtin_clz(s->data[i]));
  return 0;
}

bool bits_any_set(const ByteString &s) { return bits_length(s) != 0; }

bool bits_all_zero(const ByteString &s) { return bits_length(s) == 0; }

ByteString bits_trim(ByteString s) {
  int64_t n = s->length;
  while (n > 0 && s->data[n - 1] == 0) n--;
  if (n == s->length) return s;
  ByteString r = slice_bytes(s, 0, n);
  release_bytes(s);
  return r;
}

ByteString bits_zeros(int64_t n) {
  brem_assert(n >= 0);
  int64_t len = (n + 7) / 8;
  ByteString s = make_bytes_of_length(len);
  memset(s->data, 0, (size_t)len);
  return s;
}

ByteString bits_shift_up(int64_t n, ByteString s) {
  brem_assert(n >= 0);
  int64_t len = s->length, bytes = n >> 3;
  int bit = (int)(n & 7);
  int64_t rl = len + (n + 7) / 8;
  ByteString r = make_bytes_of_length(rl);
  memset(r->data, 0, (size_t)rl);
  for (int64_t i = 0; i < len; i++) {
    unsigned v = (unsigned)s->data[i] << bit;
    r->data[i + bytes] |= (uint8_t)v;
    if (v >> 8) r->data[i + bytes + 1] |= (uint8_t)(v >> 8);
  }
  release_bytes(s);
  return r;
}

ByteString bits_add(ByteString a, ByteString b) {
  int64_t l = a->length > b->length ? a->length : b->length;
  ByteString r = make_bytes_of_length(l + 1);
  unsigned carry = 0;
  for (int64_t i = 0; i < l; i++) {
    unsigned x = (i < a->length ? a->data[i] : 0) + (i < b->length ? b->data[i] : 0) + carry;
    r->data[i] = (uint8_t)x;
    carry = x >> 8;
  }
  r->data[l] = (uint8_t)carry;
  release_bytes(a);
  release_bytes(b);
  return r;
}

ByteString bits_add_int(ByteString s, int64_t k) {
  brem_assert(k >= 0);
  Limbs l = bin_from_bytes(s->data, s->length);
  int64_t len = s->length;
  release_bytes(s);
  if (l.empty()) l.push_back(0);
  uint64_t c = limbs_add_1<B2>(l.data(), l.data(), l.size(), (uint64_t)k);
  if (c) l.push_back(c);
  limbs_trim(l);
  return bin_bytes(l, len);
}

ByteString bits_times_int(ByteString s, int64_t k) {
  brem_assert(k >= 0);
  int64_t len = s->length;
  Limbs l = bin_from_bytes(s->data, s->length);
  release_bytes(s);
  if (k == 0) return make_bytes("");
  if (!l.empty()) {
    uint64_t hi = limbs_mul_1<B2>(l.data(), l.data(), l.size(), (uint64_t)k);
    if (hi) l.push_back(hi);
  }
  return bin_bytes(l, len);
}

ByteString bits_divide_small(ByteString s, int64_t n) {
  brem_assert(n > 0 && n < ((int64_t)1 << 56));
  int64_t len = s->length;
  ByteString q = make_bytes_of_length(len);
  // Long division from the top byte down: r = 256 r + byte.
  uint64_t r = 0, d = (uint64_t)n;
  if ((d & (d - 1)) == 0) {
    // A power of two 2^sh: quotient byte i is bits 8i + sh ... of s.
    int sh = __builtin_ctzll(d);
    for (int64_t i = 0; i < len; i++) {
      uint64_t window = 0;
      for (int b = 0; b < 8 && i + b < len; b++)
        window |= (uint64_t)s->data[i + b] << (8 * b);
      q->data[i] = (uint8_t)(window >> sh);
    }
    release_bytes(s);
    return q;
  }
  for (int64_t i = len; i-- > 0;) {
    r = (r << 8) | s->data[i];
    q->data[i] = (uint8_t)(r / d);
    r %= d;
  }
  release_bytes(s);
  return q;
}

int bits_mod_10(const ByteString &s) {
  unsigned r = 0;
  for (int64_t i = s->length; i-- > 0;) r = (r * 256 + s->data[i]) % 10;
  return (int)r;
}

ByteString bits_increment(ByteString s) {
  int64_t len = s->length, i = 0;
  while (i < len && s->data[i] == 0xFF) i++;
  ByteString r = make_bytes_of_length(i < len ? len : len + 1);
  if (len > 0) memcpy(r->data, s->data, (size_t)len);
  for (int64_t k = 0; k < i; k++) r->data[k] = 0;
  if (i < len)
    r->data[i]++;
  else
    r->data[len] = 1;
  release_bytes(s);
  return r;
}
