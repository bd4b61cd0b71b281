// number_ops.cpp - the frame and kind dispatch of plus, dash, mult, over,
// cent and powa (see number_ops.h).
//
// The case is chosen by the pair of kind letters alone, in this order: a
// void on either side refuses; then the builtin's own sequence cases and,
// for powa, the numb-to-hint power; then equal kinds go to the kind's own
// case; then a post or zits on either side (plus joins, the rest refuse);
// what is left is two different number kinds, promoted, or a number with a
// cray, refused.
#include "primitives/number_ops.h"

#include <cmath>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/real.h"
#include "primitives/sequence_ops.h"
#include "primitives/word_ops.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"

namespace {

enum class NumberOp { plus, dash, mult, over, cent, powa };

Value make_z() { return make_atom_value("Z"); }

Value refuse(Value a, Value b) {
  release_value(a);
  release_value(b);
  return make_z();
}

bool is_number_kind(char k) { return k == 'i' || k == 'o' || k == 'r'; }
bool is_text_kind(char k) { return k == 'a' || k == 'u'; }
bool is_sequence_kind(char k) { return k == 'a' || k == 'u' || k == 'c'; }

Value hint_case(NumberOp op, Value a, Value b) {
  switch (op) {
  case NumberOp::plus: return hint_plus(a, b);
  case NumberOp::dash: return hint_dash(a, b);
  case NumberOp::mult: return hint_mult(a, b);
  case NumberOp::over: return hint_over(a, b);
  case NumberOp::cent: return hint_cent(a, b);
  case NumberOp::powa: return hint_power(a, b);
  }
  return refuse(a, b);
}

// There is no exact numb division and no numb exponent.
Value numb_case(NumberOp op, Value a, Value b) {
  switch (op) {
  case NumberOp::plus: return numb_plus(a, b);
  case NumberOp::dash: return numb_dash(a, b);
  case NumberOp::mult: return numb_mult(a, b);
  case NumberOp::cent: return numb_cent(a, b);
  case NumberOp::over:
  case NumberOp::powa: break;
  }
  return refuse(a, b);
}

// Both operands reals or promoted to reals; the host's double arithmetic,
// so a zero divisor gives an infinity or a NaN.
Value real_case(NumberOp op, Value a, Value b) {
  double x = real_value(to_real(a));
  double y = real_value(to_real(b));
  double r = 0.0;
  switch (op) {
  case NumberOp::plus: r = x + y; break;
  case NumberOp::dash: r = x - y; break;
  case NumberOp::mult: r = x * y; break;
  case NumberOp::over: r = x / y; break;
  case NumberOp::cent: r = std::fmod(x, y); break;
  case NumberOp::powa: r = std::pow(x, y); break;
  }
  return make_real(r);
}

// Two number kinds ka, kb (letters of a and b).
Value number_case(NumberOp op, char ka, char kb, Value a, Value b) {
  if (ka == kb) {
    if (ka == 'i') return hint_case(op, a, b);
    if (ka == 'o') return numb_case(op, a, b);
    return real_case(op, a, b);
  }
  // A hint meets a numb: exact under plus, dash, mult and cent, real under
  // over and powa. Anything meeting a real is real.
  bool exact = op != NumberOp::over && op != NumberOp::powa;
  if (exact && ka != 'r' && kb != 'r') {
    if (ka == 'i') a = hint_to_numb(a);
    if (kb == 'i') b = hint_to_numb(b);
    return numb_case(op, a, b);
  }
  return real_case(op, a, b);
}

// The sequence cells of each builtin; answers null when the pair is none
// of them (a and b are then untouched).
Value sequence_case(NumberOp op, char ka, char kb, Value a, Value b) {
  switch (op) {
  case NumberOp::plus:
    if (ka == 'c' || kb == 'c')
      return ka == 'c' && kb == 'c' ? cray_concat(a, b) : refuse(a, b);
    if (is_text_kind(ka) || is_text_kind(kb)) return sequence_join(a, b);
    return nullptr;
  case NumberOp::dash:
    if (is_sequence_kind(ka) && kb == 'i') return sequence_drop(a, b);
    if (ka == 'u' && kb == 'u') return sequence_apply(a, b);
    return nullptr;
  case NumberOp::mult:
    if (is_sequence_kind(ka) && kb == 'i') return sequence_repeat(a, b);
    if (ka == 'i' && is_sequence_kind(kb)) return sequence_repeat(b, a);
    return nullptr;
  case NumberOp::over:
  case NumberOp::powa:
    // (over c x) -> c with x appended; Z when c is full.
    if (ka == 'c') return cray_push_back(a, b);
    return nullptr;
  case NumberOp::cent:
    // (cent x c) -> c with x in front; Z when c is full.
    if (kb == 'c') return cray_push_front(a, b);
    return nullptr;
  }
  return nullptr;
}

Value number_operator(NumberOp op, Value a, Value b) {
  char ka = value_kind(copy_value(a)), kb = value_kind(copy_value(b));
  if (ka == 'e' || kb == 'e') return refuse(a, b);
  if (Value r = sequence_case(op, ka, kb, a, b)) return r;
  if (op == NumberOp::powa && ka == 'o' && kb == 'i') return numb_power(a, b);
  if (is_number_kind(ka) && is_number_kind(kb))
    return number_case(op, ka, kb, a, b);
  // Texts that no sequence cell takes, and numbers with arrays.
  return refuse(a, b);
}

// The word case of op (word_ops.h).
WordOp word_case(NumberOp op) {
  switch (op) {
  case NumberOp::plus: return WORD_PLUS;
  case NumberOp::dash: return WORD_DASH;
  case NumberOp::mult: return WORD_MULT;
  case NumberOp::over: return WORD_OVER;
  case NumberOp::cent: return WORD_CENT;
  case NumberOp::powa: break;
  }
  return WORD_NONE;
}

Value *number_handler(NumberOp op, Value *out, Value call) {
  // ((op a) b) on two small integers: no kind dispatch, no digits read.
  int64_t x, y;
  if (is_app(call) && is_app(app_fun(call)) &&
      small_int_of(app_arg(app_fun(call)), &x) && small_int_of(app_arg(call), &y)) {
    int64_t r;
    if (word_arith(word_case(op), x, y, &r)) {
      Node *a = make_small_int_atom(r);
      retain_node(a);
      return finish_operator(out, call, a);
    }
  }
  OperandPair p = take_two_operands(call);
  return finish_operator(out, call, number_operator(op, p.a, p.b));
}

} // namespace

// ------------------------------------------------------------ call frames

OperandPair take_two_operands(const Value &call) {
  brem_assert(call != nullptr && is_app(call));
  Value head = value_head(call);
  brem_assert(is_app(head));
  OperandPair p;
  p.a = value_tail(head);
  p.b = value_tail(call);
  release_value(head);
  return p;
}

Value take_one_operand(const Value &call) {
  brem_assert(call != nullptr && is_app(call));
  return value_tail(call);
}

Value *finish_operator(Value *out, Value call, Value result) {
  brem_assert(out != nullptr && result != nullptr);
  *out = result;
  release_value(call);
  return out;
}

// ------------------------------------------------------------ handlers

Value *prim_plus(Value *out, Value call) {
  return number_handler(NumberOp::plus, out, call);
}
Value *prim_dash(Value *out, Value call) {
  return number_handler(NumberOp::dash, out, call);
}
Value *prim_mult(Value *out, Value call) {
  return number_handler(NumberOp::mult, out, call);
}
Value *prim_over(Value *out, Value call) {
  return number_handler(NumberOp::over, out, call);
}
Value *prim_cent(Value *out, Value call) {
  return number_handler(NumberOp::cent, out, call);
}
Value *prim_powa(Value *out, Value call) {
  return number_handler(NumberOp::powa, out, call);
}
