// access.cpp - look, trim and rank over the element views of access.h.
//
// Every handler reads its arguments off the call node with one reference
// each, decides from kinds and indexes alone before it builds anything,
// and releases what it took and then the call. Refusals are fresh Z atoms.
#include "primitives/access.h"

#include <cstring>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "primitives/number_ops.h"
#include "primitives/sequence_ops.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"

namespace {

Value fresh_z() { return make_atom_value("Z"); }
Value fresh_bit(bool one) { return make_atom_value(one ? "K" : "H"); }

// ------------------------------------------------------------ look

// Byte j of n bytes for an index i that is below n: j = i, or i + n when
// i < 0; j < 0 refuses. The bytes are kept.
Value look_byte(int64_t i, const ByteString &bytes) {
  int64_t n = bytes->length;
  if (i >= n) return fresh_z();
  int64_t j = element_position(i, n);
  if (j < 0) return fresh_z();
  return make_hint(bytes_at(bytes, j));
}

// look on a post: its data bytes, read in place.
Value look_post(const Value &x, int64_t i) {
  int64_t n = post_length_of(x);
  if (i >= n) return fresh_z();
  int64_t j = element_position(i, n);
  if (j < 0) return fresh_z();
  return make_hint(post_byte_at(j, copy_value(x)));
}

// look on a real: j in 0..63 is bit j of the word, 64 reads H (the word has
// nothing above its sign), anything else refuses.
Value look_real(const Value &x, int64_t i) {
  int64_t j = element_position(i, 64);
  if (j < 0 || j > 64) return fresh_z();
  if (j == 64) return fresh_bit(false);
  double d = real_value_of(x);
  uint64_t w;
  memcpy(&w, &d, sizeof w);
  return fresh_bit((w >> j) & 1);
}

// look on a number: raw bit j of its BitString, with no upper bound (the
// sentinel at n reads K, everything above it H).
Value look_number(const Value &x, int64_t i) {
  if (!is_number_of(x)) return fresh_z();
  ByteString b = number_to_bits(copy_value(x));
  Value r;
  if (!bits_is_normalised(b)) {
    r = fresh_z(); // no readable bit string: nothing to count from
  } else {
    int64_t n = bits_count(b);
    if (i < -n) r = fresh_z();
    else r = fresh_bit(bits_get(element_position(i, n), b));
  }
  release_bytes(b);
  return r;
}

// look on a cray: slot j, Z when empty.
Value look_cray(const Value &x, int64_t i) {
  int64_t n = cray_length_of(x);
  int64_t j = element_position(i, n);
  if (j < 0 || j >= n) return fresh_z();
  return cray_get(copy_value(x), j);
}

Value look_value(const Value &x, int64_t i) {
  switch (value_kind(copy_value(x))) {
  case 'a': return look_post(x, i);
  case 'r': return look_real(x, i);
  case 'i':
  case 'o': return look_number(x, i);
  case 'c': return look_cray(x, i);
  case 'u': {
    ByteString bytes = zits_bytes(copy_value(x));
    Value r = look_byte(i, bytes);
    release_bytes(bytes);
    return r;
  }
  default: return fresh_z();
  }
}

// ------------------------------------------------------------ trim

// The bounds a, b of a run among n elements, adjusted and tested in this
// order: a' < 0, b' < 0, a' > b', a' > n, b' > n each refuse.
bool trim_bounds(int64_t a, int64_t b, int64_t n, int64_t *from, int64_t *to) {
  int64_t a1 = element_position(a, n);
  if (a1 < 0) return false;
  int64_t b1 = element_position(b, n);
  if (b1 < 0) return false;
  if (a1 > b1 || a1 > n || b1 > n) return false;
  *from = a1;
  *to = b1;
  return true;
}

Value trim_post(const Value &s, int64_t a, int64_t b) {
  // trim s a a -> (), whatever a and the length.
  if (a == b) return make_atom_value("()");
  int64_t from, to;
  if (!trim_bounds(a, b, post_length_of(s), &from, &to)) return fresh_z();
  return make_post(make_bytes_from(post_data(s) + from, to - from));
}

Value trim_zits(const Value &s, int64_t a, int64_t b) {
  // trim s a a -> [], whatever a and the length.
  if (a == b) return make_atom_value("[]");
  ByteString bytes = zits_bytes(copy_value(s));
  int64_t from, to;
  Value r;
  if (!trim_bounds(a, b, bytes->length, &from, &to) ||
      !sequence_bytes_balance(bytes->data + from, to - from))
    r = fresh_z();
  else
    r = make_zits_from(bytes->data + from, to - from);
  release_bytes(bytes);
  return r;
}

// A fresh cray of slots from..to-1 of s, each element gaining a reference.
Value trim_cray(const Value &s, int64_t a, int64_t b) {
  int64_t from, to;
  if (!trim_bounds(a, b, cray_length_of(s), &from, &to)) return fresh_z();
  int64_t count = to - from;
  brem_assert(count >= 0 && count <= CRAY_MAX_SLOTS);
  Value r = make_empty_cray(count);
  for (int64_t k = 0; k < count; k++) {
    Node *e = cray_slot(s, from + k);
    if (e) retain_node(e);
    set_cray_slot(r, k, e);
  }
  return r;
}

Value trim_value(const Value &s, int64_t a, int64_t b) {
  switch (value_kind(copy_value(s))) {
  case 'a': return trim_post(s, a, b);
  case 'u': return trim_zits(s, a, b);
  case 'c': return trim_cray(s, a, b);
  default: return fresh_z();
  }
}

// ------------------------------------------------------------ rank

// The data length written in a post's prefix: base-64 digits between "("
// and ")", most significant first.
Value rank_post(const Value &x) {
  return make_hint(post_length_of(x));
}

Value rank_value(const Value &x) {
  switch (value_kind(copy_value(x))) {
  case 'a': return rank_post(x);
  case 'r': return make_atom_value("8");
  case 'i':
  case 'o': {
    if (!is_number_of(x)) return fresh_z();
    ByteString t = number_to_text(copy_value(x));
    int64_t n = t->length;
    release_bytes(t);
    return make_hint(n);
  }
  case 'c': return make_hint(cray_length_of(x));
  case 'u': return make_hint(zits_inner_count(x));
  default: return fresh_z();
  }
}

} // namespace

// ------------------------------------------------------------ shared views

OperandTriple take_three_operands(const Value &call) {
  brem_assert(call != nullptr && is_app(call));
  Value head = value_head(call);
  brem_assert(is_app(head));
  Value head2 = value_head(head);
  brem_assert(is_app(head2));
  OperandTriple t;
  t.a = value_tail(head2);
  t.b = value_tail(head);
  t.c = value_tail(call);
  release_value(head2);
  release_value(head);
  return t;
}

int64_t zits_inner_count(Node *z) {
  int64_t n = zits_length_of(z) - 2;
  return n < 0 ? 0 : n;
}

// ------------------------------------------------------------ handlers

Value *prim_look(Value *out, Value call) {
  OperandPair p = take_two_operands(call);
  Value r;
  if (!is_hint_of(p.b)) r = fresh_z(); // the index first; x is not looked at
  else r = look_value(p.a, read_hint_of(p.b));
  release_value(p.a);
  release_value(p.b);
  return finish_operator(out, call, r);
}

Value *prim_trim(Value *out, Value call) {
  OperandTriple t = take_three_operands(call);
  Value r;
  if (!is_hint_of(t.b) || !is_hint_of(t.c))
    r = fresh_z(); // both bounds before s's kind
  else
    r = trim_value(t.a, read_hint_of(t.b), read_hint_of(t.c));
  release_value(t.a);
  release_value(t.b);
  release_value(t.c);
  return finish_operator(out, call, r);
}

Value *prim_rank(Value *out, Value call) {
  Value x = take_one_operand(call);
  Value r = rank_value(x);
  release_value(x);
  return finish_operator(out, call, r);
}
