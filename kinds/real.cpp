// real.cpp - the real atom, promotion to reals, the "%e" texts, the exact
// conversion of a real to a numb, the RealBitTree and C addresses.
#include "kinds/real.h"

#include <cstdio>
#include <cstring>

#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/post.h"
#include "kinds/zits.h"
#include "runtime/annotate.h"
#include "runtime/internal_failure.h"
#include "runtime/value_kind.h"

static uint64_t double_bits(double d) {
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

Value make_real(double d) {
  uint8_t buf[9];
  buf[0] = ' ';
  memcpy(buf + 1, &d, 8); // little-endian host: the bytes in memory order
  Node *a = make_atom_raw(buf, 9);
  retain_node(a);
  return a;
}

void require_real(const Node *v) {
  brem_assert(v != nullptr && is_atom(v) && atom_chars(v)[0] == ' ');
}

double real_value_of(const Node *v) {
  require_real(v);
  double d;
  memcpy(&d, atom_chars(v) + 1, 8);
  return d;
}

double real_value(Value v) {
  double d = real_value_of(v);
  release_value(v);
  return d;
}

ByteString real_to_text(Value v) {
  double d = real_value(v);
  char buf[99];
  snprintf(buf, sizeof buf, "%e", d);
  return make_bytes(buf);
}

Value real_to_zits(Value v) {
  double d = real_value(v);
  char buf[99];
  int n = snprintf(buf, sizeof buf, "%e", d);
  brem_assert(n > 0 && n < (int)sizeof buf);
  return make_zits_from(buf, n);
}

Value to_real(Value v) {
  switch (value_kind(copy_value(v))) {
  case 'r': return v;
  case 'i': return hint_to_double(v);
  case 'o': return numb_to_double(v);
  default: break;
  }
  redv_fail("truecast");
}

Value real_to_numb(Value v) {
  uint64_t b = double_bits(real_value(v));
  bool neg = b >> 63;
  int64_t field = (int64_t)((b >> 52) & 0x7FF);
  uint64_t frac = b & (((uint64_t)1 << 52) - 1);
  // Zeros, infinities and NaNs give the numb zero.
  if (field == 2047 || (field == 0 && frac == 0)) return numb_from_scaled(false, 0, 0);
  if (field == 0) {
    // Subnormal: frac 2^-1074, its highest term found from bit 51 down.
    int j = 51;
    while (j >= 0 && !((frac >> j) & 1)) j--;
    if (j < 0) redv_fail("why?");
    return numb_from_scaled(neg, frac, -1074);
  }
  // Normal: (2^52 + frac) 2^(field - 1075).
  return numb_from_scaled(neg, frac | ((uint64_t)1 << 52), field - 1075);
}

bool double_mantissa_bit(int i, double d) {
  brem_assert(i >= 0 && i <= 51);
  return (double_bits(d) >> i) & 1;
}

Value real_to_bit_tree(Value v) {
  uint64_t b = double_bits(real_value(v));
  Value k = make_atom_value("K"), h = make_atom_value("H"), cell = make_atom_value("V");
  // Leaves K (1) and H (0) for bits 0 to 63; each level joins neighbours
  // as ((V lower) higher) until one tree is left.
  Value level[64];
  for (int i = 0; i < 64; i++) level[i] = copy_value(((b >> i) & 1) ? k : h);
  for (int n = 64; n > 1; n /= 2) {
    for (int i = 0; i < n / 2; i++) {
      Value joined = apply2(cell, level[2 * i], level[2 * i + 1]);
      release_value(level[2 * i]);
      release_value(level[2 * i + 1]);
      level[i] = joined;
    }
  }
  release_value(k);
  release_value(h);
  release_value(cell);
  return level[0];
}

bool is_address_like_of(const Node *v) {
  char k = value_kind(copy_value(const_cast<Node *>(v)));
  return k == 'a' || k == 'i' || k == 'u';
}

bool is_address_like(Value v) {
  bool r = is_address_like_of(v);
  release_value(v);
  return r;
}

uint64_t value_to_address_of(const Node *v) {
  Node *n = const_cast<Node *>(v);
  switch (value_kind(copy_value(n))) {
  case 'i': return (uint64_t)read_hint_of(v);
  case 'a': return (uint64_t)(uintptr_t)post_data(n);
  case 'u':
    // An atom's own text; a concatenation's flattened copy, kept with the
    // node for as long as it lives.
    return (uint64_t)(uintptr_t)zits_text_address(n);
  default: break;
  }
  brem_assert(false && "value_to_address of a value that is no address");
  return 0;
}

uint64_t value_to_address(Value v) {
  uint64_t a = value_to_address_of(v);
  release_value(v);
  return a;
}
