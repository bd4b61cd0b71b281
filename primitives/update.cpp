// update.cpp - cork over the element views of access.h.
//
// Dispatch is on x's kind; each case tests its index and its new element
// completely, then either writes into x's own node (unshared post, flat
// zits atom, cray) or builds a new value. Number updates work on the raw
// BitString: the highest set bit after the change is the new sentinel.
#include "primitives/update.h"

#include <cstring>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "primitives/access.h"
#include "primitives/number_ops.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"

namespace {

// The highest raw bit a number update may set: a set bit further up would
// need a bit string (and a number text) too large to build in memory.
constexpr int64_t NUMBER_BIT_LIMIT = int64_t(1) << 28;

Value fresh_z() { return make_atom_value("Z"); }

// A bit value: an atom whose text begins with K (1) or H (0).
bool is_bit_value(const Node *v) {
  if (!is_atom(v)) return false;
  uint8_t c = atom_chars(v)[0];
  return c == 'K' || c == 'H';
}
bool bit_value_one(const Node *v) { return atom_chars(v)[0] == 'K'; }

// A byte value: the low 8 bits of a hint (two's complement).
uint8_t byte_value(const Node *v) { return (uint8_t)read_hint_of(v); }

bool is_bracket(uint8_t c) { return c == '[' || c == ']'; }

// ------------------------------------------------------------ the cases

Value cork_post(const Value &x, int64_t i, const Value &v, bool unshared) {
  if (!is_hint_of(v)) return fresh_z();
  int64_t n = post_length_of(x);
  int64_t j = element_position(i, n);
  if (j < 0 || j >= n) return fresh_z();
  uint8_t byte = byte_value(v);
  if (unshared) {
    // cork x i v -> x, its data byte j overwritten in place.
    post_data(x)[j] = byte;
    return copy_value(x);
  }
  ByteString bytes = post_bytes(copy_value(x));
  bytes_ref_at(bytes, j) = byte;
  return make_post(bytes);
}

Value cork_real(const Value &x, int64_t i, const Value &v) {
  if (i < -64 || i > 63) return fresh_z();
  if (!is_bit_value(v)) return fresh_z();
  int64_t j = element_position(i, 64);
  double d = real_value_of(x);
  uint64_t w;
  memcpy(&w, &d, sizeof w);
  uint64_t mask = uint64_t(1) << j;
  w = bit_value_one(v) ? (w | mask) : (w & ~mask);
  memcpy(&d, &w, sizeof d);
  return make_real(d);
}

Value cork_number(const Value &x, int64_t i, const Value &v) {
  if (!is_bit_value(v) || !is_number_of(x)) return fresh_z();
  ByteString b = number_to_bits(copy_value(x));
  if (!bits_is_normalised(b)) {
    release_bytes(b); // no readable bit string to change
    return fresh_z();
  }
  int64_t n = bits_count(b);
  if (i < -n) {
    release_bytes(b);
    return fresh_z();
  }
  int64_t j = element_position(i, n);
  bool one = bit_value_one(v);
  if (one && j >= NUMBER_BIT_LIMIT) {
    release_bytes(b);
    return fresh_z();
  }
  // Clearing a bit beyond the string changes nothing: it is already 0.
  if (one || j < 8 * b->length) bits_set(j, one, b);
  if (bits_all_zero(b)) {
    release_bytes(b); // no sentinel left
    return fresh_z();
  }
  // The highest set bit is the new sentinel; zero bytes above it go.
  return bits_to_number(bits_trim(b));
}

Value cork_cray(const Value &x, int64_t i, const Value &v, bool unshared) {
  int64_t n = cray_length_of(x);
  int64_t j = element_position(i, n);
  if (j < 0 || j >= n) return fresh_z();
  if (unshared) {
    // cork x i v -> x, slot j replaced in place (new element stored first).
    cray_set_in_place(copy_value(x), j, copy_value(v));
    return copy_value(x);
  }
  return cray_with(copy_value(x), j, copy_value(v));
}

Value cork_zits(const Value &x, int64_t i, const Value &v, bool unshared) {
  if (!is_hint_of(v)) return fresh_z();
  int64_t n = zits_inner_count(x);
  int64_t j = element_position(i, n);
  if (j < 0 || j >= n) return fresh_z();
  uint8_t byte = byte_value(v);
  if (is_bracket(byte)) return fresh_z();
  if (is_atom(x)) {
    uint8_t *text = atom_chars(x);
    if (is_bracket(text[1 + j])) return fresh_z();
    if (unshared) {
      // cork x i v -> x, its inner byte j (text byte 1 + j) overwritten.
      text[1 + j] = byte;
      return copy_value(x);
    }
  }
  ByteString bytes = zits_bytes(copy_value(x));
  if (is_bracket(bytes_at(bytes, j))) {
    release_bytes(bytes);
    return fresh_z();
  }
  bytes_ref_at(bytes, j) = byte;
  return make_zits(bytes);
}

} // namespace

bool argument_is_unshared(const Value &call, int arity, int k) {
  brem_assert(call != nullptr && arity >= 1 && k >= 1 && k <= arity);
  Node *p = call;
  if (node_refs(p) != 1) return false;
  for (int s = 0; s < arity - k; s++) {
    brem_assert(is_app(p));
    p = app_fun(p);
    if (node_refs(p) != 1) return false;
  }
  brem_assert(is_app(p));
  return node_refs(app_arg(p)) == 1;
}

Value *prim_cork(Value *out, Value call) {
  bool unshared = argument_is_unshared(call, 3, 1);
  OperandTriple t = take_three_operands(call);
  const Value &x = t.a, &v = t.c;
  Value r;
  if (!is_hint_of(t.b)) {
    r = fresh_z(); // the index first; x is not looked at
  } else {
    int64_t i = read_hint_of(t.b);
    switch (value_kind(copy_value(x))) {
    case 'a': r = cork_post(x, i, v, unshared); break;
    case 'r': r = cork_real(x, i, v); break;
    case 'i':
    case 'o': r = cork_number(x, i, v); break;
    case 'c': r = cork_cray(x, i, v, unshared); break;
    case 'u': r = cork_zits(x, i, v, unshared); break;
    default: r = fresh_z(); break;
    }
  }
  release_value(t.a);
  release_value(t.b);
  release_value(t.c);
  return finish_operator(out, call, r);
}
