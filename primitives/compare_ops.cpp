// compare_ops.cpp - less, gteq, same, diff, cmpr, raws, buck and wave (see
// compare_ops.h). The four relations are the cross-kind comparisons of
// kinds/compare.h; this file adds the call frames, the structural order
// and identity, and the unary cases by kind.
#include "primitives/compare_ops.h"

#include <cstdint>
#include <cstring>

#include "kinds/compare.h"
#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "primitives/number_ops.h"
#include "primitives/word_ops.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/value_kind.h"

namespace {

Value make_z() { return make_atom_value("Z"); }
Value make_truth(bool t) { return make_atom_value(t ? "K" : "H"); }

using Relation = Value (*)(Value, Value);

Value *relation_handler(Relation rel, Value *out, Value call) {
  OperandPair p = take_two_operands(call);
  return finish_operator(out, call, rel(p.a, p.b));
}

uint64_t real_bits(const Value &v) {
  double d = real_value_of(v);
  uint64_t u;
  memcpy(&u, &d, sizeof u);
  return u;
}

constexpr uint64_t SIGN_BIT = uint64_t(1) << 63;

// buck of a post: its first data byte as a one-character bracket text,
// the three bytes that cannot stand alone in one by their names.
Value first_byte_zits(uint8_t c) {
  switch (c) {
  case '\n': return make_atom_value("[[p]]");
  case '[': return make_atom_value("[[q]]");
  case ']': return make_atom_value("[[r]]");
  default: return make_zits_from(&c, 1); // a NUL too: the length is cached
  }
}

} // namespace

// ------------------------------------------------------------ unary cases

Value buck_value(Value x) {
  Value r = nullptr;
  switch (value_kind(copy_value(x))) {
  case 'a':
    r = post_length_of(x) == 0 ? make_z() : first_byte_zits(post_data(x)[0]);
    break;
  case 'r': r = make_truth(!(real_bits(x) & SIGN_BIT)); break;
  case 'i': r = make_truth(hint_is_non_negative(copy_value(x))); break;
  case 'o': r = make_truth(numb_is_non_negative(copy_value(x))); break;
  case 'u':
    // ($ z) -> z without its last element; ($ (z1 z2)) -> z1.
    if (zits_is_empty_of(x)) break;
    return zits_first(x);
  default: break;
  }
  if (r == nullptr) r = make_z();
  release_value(x);
  return r;
}

Value wave_value(Value x) {
  Value r = nullptr;
  switch (value_kind(copy_value(x))) {
  case 'a': {
    int64_t n = post_length_of(x);
    r = n == 0 ? make_z() : make_post(make_bytes_from(post_data(x) + 1, n - 1));
    break;
  }
  case 'r': {
    // The sign bit flipped, the payload of a NaN kept.
    uint64_t u = real_bits(x) ^ SIGN_BIT;
    double d;
    memcpy(&d, &u, sizeof d);
    r = make_real(d);
    break;
  }
  case 'i': return hint_negate(x);
  case 'o': return numb_wave(x);
  case 'u':
    // (~ z) -> the last element of z; (~ (z1 z2)) -> z2.
    if (zits_is_empty_of(x)) break;
    return zits_rest(x);
  default: break;
  }
  if (r == nullptr) r = make_z();
  release_value(x);
  return r;
}

// ------------------------------------------------------------ handlers

namespace {

// The operands of ((rel a) b) when both are small integers (hint texts
// are canonical, so their order and equality are those of the values).
bool small_int_operands(const Value &call, int64_t &x, int64_t &y) {
  return is_app(call) && is_app(app_fun(call)) &&
         small_int_of(app_arg(app_fun(call)), &x) && small_int_of(app_arg(call), &y);
}

Value *small_int_truth(Value *out, Value call, bool t) {
  return finish_operator(out, call, make_truth(t));
}

} // namespace

Value *prim_less(Value *out, Value call) {
  int64_t x, y;
  if (small_int_operands(call, x, y))
    return small_int_truth(out, call, word_relation(WORD_LESS, x, y));
  return relation_handler(compare_less, out, call);
}
Value *prim_gteq(Value *out, Value call) {
  int64_t x, y;
  if (small_int_operands(call, x, y))
    return small_int_truth(out, call, word_relation(WORD_GTEQ, x, y));
  return relation_handler(compare_gteq, out, call);
}
Value *prim_same(Value *out, Value call) {
  int64_t x, y;
  if (small_int_operands(call, x, y))
    return small_int_truth(out, call, word_relation(WORD_SAME, x, y));
  return relation_handler(compare_same, out, call);
}
Value *prim_diff(Value *out, Value call) {
  int64_t x, y;
  if (small_int_operands(call, x, y))
    return small_int_truth(out, call, word_relation(WORD_DIFF, x, y));
  return relation_handler(compare_diff, out, call);
}

Value *prim_cmpr(Value *out, Value call) {
  OperandPair p = take_two_operands(call);
  // No kind is looked at: numbers order by their atom texts.
  uint8_t order = compare_values(p.a, p.b);
  int64_t n = order == ORDER_BEFORE ? 1 : order == ORDER_EQUAL ? 0 : -1;
  return finish_operator(out, call, make_hint(n));
}

Value *prim_raws(Value *out, Value call) {
  OperandPair p = take_two_operands(call);
  bool same_node = p.a == p.b;
  release_value(p.a);
  release_value(p.b);
  return finish_operator(out, call, make_truth(same_node));
}

Value *prim_buck(Value *out, Value call) {
  Value x = take_one_operand(call);
  return finish_operator(out, call, buck_value(x));
}

Value *prim_wave(Value *out, Value call) {
  Value x = take_one_operand(call);
  return finish_operator(out, call, wave_value(x));
}
