// compare_ops.h - the comparison builtins behind "<", ">", "=" and "#"
// (less, gteq, same, diff), the structural order cmpr, the node identity
// raws, and the unary builtins behind "$" and "~" (buck, wave).
//
// less, gteq, same and diff answer the atoms K or H, or Z where two void
// values (or void array elements) have no answer; cmpr answers the hint
// 1, 0 or -1 of the structural order; raws answers K exactly when its two
// arguments are one node. buck and wave are the sign test and the
// negation of numbers, and take a text apart: a post from the front (buck
// its first byte as a one-character zits, wave the rest), a zits from the
// back (buck all but its last element, wave the last element). Every other
// kind, and an empty text, answers Z. No argument is changed.
//
// The handlers follow the registry contract (language/registry.h).
#pragma once

#include "runtime/node.h"

Value *prim_less(Value *out, Value call);
Value *prim_gteq(Value *out, Value call);
Value *prim_same(Value *out, Value call);
Value *prim_diff(Value *out, Value call);
Value *prim_cmpr(Value *out, Value call);
Value *prim_raws(Value *out, Value call);
Value *prim_buck(Value *out, Value call);
Value *prim_wave(Value *out, Value call);

// The values of buck and wave for x (consumed).
Value buck_value(Value x);
Value wave_value(Value x);
