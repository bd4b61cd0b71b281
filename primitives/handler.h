// handler.h - the shape of a builtin's handler.
//
// A handler is called by the machine with an out-slot and the saturated
// call node: the builtin's name atom applied to exactly `arity` arguments
// (for arity 0 the name atom itself). Argument i of n is the argument part
// of the node reached from the call by n - i steps into function parts.
// The handler consumes the call, writes exactly one reference into *out
// and returns out. Arguments of the wrong kind are answered with the atom
// Z; a handler never writes to the console for them.
#pragma once

#include "runtime/node.h"

using BuiltinHandler = Value *(*)(Value *out, Value call);
