// life.h - builtins that touch the life of values: tern (the shared copy
// from the intern table), todo (finaliser pairs) and assert.
#pragma once

#include "runtime/node.h"

Value *prim_tern(Value *out, Value call);
Value *prim_todo(Value *out, Value call);
Value *prim_assert(Value *out, Value call);
