// convert.h - the kind conversion builtins: init (to a byte text), real (to
// a real), zits (to a bracket text), cape (byte text to bracket text and
// back through the escapes [p] [q] [r]), lisp (the printed form as a bracket
// text) and type (the interned kind name).
//
// Each handler reads its one argument off the call node, chooses its row by
// the kind letter of value_kind and writes one fresh result, or the
// argument itself with one more reference where a conversion changes
// nothing. A kind a builtin cannot convert is answered with a new atom Z;
// nothing is printed and no argument is changed. The tree forms accepted
// besides the plain kinds are each read by one builtin only: a StringTree
// by init, a RealBitTree by real, a ZitsTree ((V (X J)) t) by zits.
//
// The handlers follow the registry contract (language/registry.h): they
// consume the call node, write one reference into *out and answer out.
#pragma once

#include "runtime/node.h"

Value *prim_init(Value *out, Value call);
Value *prim_real(Value *out, Value call);
Value *prim_zits(Value *out, Value call);
Value *prim_cape(Value *out, Value call);
Value *prim_lisp(Value *out, Value call);
Value *prim_type(Value *out, Value call);
