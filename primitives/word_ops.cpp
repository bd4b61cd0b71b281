// word_ops.cpp - the machine-word cases of the arithmetic and comparison
// builtins; see word_ops.h.
#include "primitives/word_ops.h"

#include "primitives/compare_ops.h"
#include "primitives/number_ops.h"
#include "runtime/node.h"

WordOp word_op_of(BuiltinHandler h) {
  if (h == prim_plus) return WORD_PLUS;
  if (h == prim_dash) return WORD_DASH;
  if (h == prim_mult) return WORD_MULT;
  if (h == prim_over) return WORD_OVER;
  if (h == prim_cent) return WORD_CENT;
  if (h == prim_less) return WORD_LESS;
  if (h == prim_gteq) return WORD_GTEQ;
  if (h == prim_same) return WORD_SAME;
  if (h == prim_diff) return WORD_DIFF;
  return WORD_NONE;
}

bool word_arith(WordOp op, int64_t x, int64_t y, int64_t *out) {
  int64_t r;
  switch (op) {
  case WORD_PLUS: r = x + y; break;
  case WORD_DASH: r = x - y; break;
  case WORD_MULT:
    if (__builtin_mul_overflow(x, y, &r)) return false;
    break;
  case WORD_OVER:
    // floor(x / y)
    if (y == 0) return false;
    r = x / y;
    if (x % y != 0 && ((x < 0) != (y < 0))) r--;
    break;
  case WORD_CENT: {
    // |x| mod |y|, or |y| minus it when the signs differ.
    if (y == 0) return false;
    int64_t mx = x < 0 ? -x : x, my = y < 0 ? -y : y;
    r = mx % my;
    if ((x < 0) != (y < 0) && r) r = my - r;
    break;
  }
  default:
    return false;
  }
  if (r <= -SMALL_INT_BOUND || r >= SMALL_INT_BOUND) return false;
  *out = r;
  return true;
}
