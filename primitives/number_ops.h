// number_ops.h - the six arithmetic builtins behind "+", "-", "*", "/",
// "%" and "^": plus, dash, mult, over, cent and powa.
//
// Each handler takes a (first argument) and b (second), chooses its case
// by the pair of value kinds alone and computes a fresh result; no argument
// is changed. Number pairs compute exactly (hint, numb) or in doubles
// (real), a hint meeting a numb promoted to numb under plus, dash, mult and
// cent and to real under over and powa, anything meeting a real promoted to
// real. The sequence kinds (post, zits, cray) are joined, cut, repeated and
// extended by sequence_ops.h in the same handlers. A void on either side,
// and every other pairing, answers a new atom Z.
//
// The handlers follow the registry contract (language/registry.h): they
// consume the call node, write one reference into *out and answer out.
#pragma once

#include "runtime/node.h"

Value *prim_plus(Value *out, Value call);
Value *prim_dash(Value *out, Value call);
Value *prim_mult(Value *out, Value call);
Value *prim_over(Value *out, Value call);
Value *prim_cent(Value *out, Value call);
Value *prim_powa(Value *out, Value call);

// ------------------------------------------------------------ call frames

// The arguments of a saturated call of arity 2: a = the argument part of
// the call's function part, b = the call's own argument part, each with
// one new reference. The call stays with the caller.
struct OperandPair {
  Value a;
  Value b;
};
OperandPair take_two_operands(const Value &call);
// The argument of a saturated call of arity 1, with one new reference.
Value take_one_operand(const Value &call);
// Stores result (consumed) in *out, releases call and answers out.
Value *finish_operator(Value *out, Value call, Value result);
