// word_ops.h - the machine-word cases of the arithmetic and comparison
// builtins: plus, dash, mult, over and cent, and less, gteq, same and diff,
// on two small integers (hint texts of at most 18 digits, whose values the
// atoms carry beside their texts, runtime/node.h).
//
// These are exactly the answers the builtins' handlers give for two small
// integers: the handlers compute them here, and the compiled definition
// bodies of the machine (language/plan) call them without making the call
// node. An arithmetic case answers false when the general path must
// decide (a zero divisor, a result of 10^18 or more in magnitude).
#pragma once

#include <cstdint>

#include "primitives/handler.h"

enum WordOp : uint8_t {
  WORD_NONE,
  WORD_PLUS,
  WORD_DASH,
  WORD_MULT,
  WORD_OVER,
  WORD_CENT,
  WORD_LESS,
  WORD_GTEQ,
  WORD_SAME,
  WORD_DIFF,
};

// The word case of the builtin whose handler is h, WORD_NONE when it has
// none.
WordOp word_op_of(BuiltinHandler h);

inline bool word_op_is_relation(WordOp op) { return op >= WORD_LESS; }

// The small-integer result of the arithmetic op on x and y (both below
// 10^18 in magnitude) in *r; false when the general path must decide.
bool word_arith(WordOp op, int64_t x, int64_t y, int64_t *r);

// The truth of the relation op between x and y: the handler answers K when
// it holds, else H.
inline bool word_relation(WordOp op, int64_t x, int64_t y) {
  switch (op) {
  case WORD_LESS: return x < y;
  case WORD_GTEQ: return x >= y;
  case WORD_SAME: return x == y; // hint texts are canonical
  default: return x != y;
  }
}
