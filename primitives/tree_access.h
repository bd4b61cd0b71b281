// tree_access.h - leaf, left and rght: bracket texts taken apart from the
// end, as zits values or in their tree form.
//
// A ZitsTree is ((V (X J)) t): t the atom K for the empty text, else
// ((J l) r) with l the list form of the text without its last element and
// r that of its last element. Atoms are told by their first byte.
//
// leaf answers K for an empty text ("[]" exactly, or a tree whose t is an
// atom beginning "K") and H for any other zits or tree; left and rght
// answer the text without its last element and the last element, in the
// form they were given (zits_first / zits_rest for a zits, ((V (X J)) l)
// and ((V (X J)) r) for a tree, with new V, X, J and the shared l or r).
// Every other value, and an empty text given to left or rght, is Z.
//
// The handlers follow the registry contract (language/registry.h); no
// argument is changed.
#pragma once

#include "runtime/node.h"

Value *prim_leaf(Value *out, Value call);
Value *prim_left(Value *out, Value call);
Value *prim_rght(Value *out, Value call);
