// update.h - element update: cork x i v, x with element i replaced, over
// the element views and the index rule of access.h.
//
// Byte texts, flat bracket-text atoms and arrays are changed in place when
// nothing outside the call holds them (argument_is_unshared) and copied
// otherwise; numbers and reals always give a new value. Every test that can
// refuse comes before any change, so a refused call (a fresh Z) leaves x as
// it was. A zits never has a bracket byte replaced or stored, so the
// balance of its text is kept.
//
// The handler follows the registry contract (language/registry.h): it
// consumes the call node, writes one reference into *out and answers out;
// when it works in place that reference is to x's own node.
#pragma once

#include "runtime/node.h"

Value *prim_cork(Value *out, Value call);

// True when argument k (1 first) of the saturated call of the given arity
// is held by nothing outside the call: the machine hands the handler its
// one reference to the call node, so the call node, every function part on
// the way down to the node holding argument k, and the argument itself
// must each have exactly one reference. Read before the handler takes a
// handle of its own to the argument. The call stays with the caller.
bool argument_is_unshared(const Value &call, int arity, int k);
