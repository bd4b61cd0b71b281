// access.h - element access: look (one element), trim (a run of elements)
// and rank (the size of a value).
//
// Element views by kind: a post's data bytes, a zits's inner bytes (the
// flattened text without its outer brackets; brackets of nested groups are
// bytes like any other), a cray's slots, the raw bits of a number's
// BitString (bit 0 the kind mark, the sentinel at bit n, zeros above it)
// and the 64 bits of a real's IEEE 754 word (bit 0 the lowest mantissa bit,
// bit 63 the sign). A byte element reads as a hint 0..255, a bit as K or H,
// a slot as its value (Z when empty).
//
// Indexes and bounds are hints read as signed 64-bit integers (K reads as
// 0); a negative one counts from the end, so -1 is the last element. Each
// builtin states which resulting positions it accepts; everything else,
// and every kind without a view, answers a fresh atom Z. Indexes are only
// compared, never used to size anything. No argument is ever changed.
//
// The handlers follow the registry contract (language/registry.h): they
// consume the call node, write one reference into *out and answer out.
#pragma once

#include <cstdint>

#include "runtime/node.h"

// look x i: element i of x.
Value *prim_look(Value *out, Value call);
// trim s a b: elements a to b-1 of a post, zits or cray, of the same kind.
Value *prim_trim(Value *out, Value call);
// rank x: the size of x as a hint (data bytes, inner bytes, slots, the
// length of a number's canonical text, 8 for a real).
Value *prim_rank(Value *out, Value call);

// ------------------------------------------------------------ shared views

// The arguments of a saturated call of arity 3, argument 1 first, each
// with one new reference. The call stays with the caller.
struct OperandTriple {
  Value a;
  Value b;
  Value c;
};
OperandTriple take_three_operands(const Value &call);

// The position an index i addresses among n elements: i itself when
// i >= 0, else i + n (which may still be negative). n >= 0.
inline int64_t element_position(int64_t i, int64_t n) {
  brem_assert(n >= 0);
  return i >= 0 ? i : i + n;
}

// The number of inner bytes of a zits (its flattened length without the
// outer brackets; 0 for a degenerate atom without a final byte). Kept.
int64_t zits_inner_count(Node *z);
