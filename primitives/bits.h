// bits.h - the bit views lots and lits.
//
// A NumberList is a right-nested chain of cells ((J b) rest), b the atom K
// (1) or H (0), bit 0 in the outermost cell, ending in K or in a number
// text whose bits follow. Cells are recognised by first bytes only: the
// cell's function part is an application (J b) with J an atom beginning
// "J" and b an atom beginning "K" or "H".
//
// lots: a byte text B0..B(L-1) with n trailing zero bytes lists the bits
// of 2^n (2B + 1) below its top bit, B the little-endian number of the
// first L - n bytes; a real its 64 pattern bits, bit 0 first; a number
// text the bits of its BitString below the sentinel; a NumberList is
// copied cell by cell (a number-text tail expanded, a malformed cell or
// tail answering Z); a bracket text its name-mapped form (zits_map_names);
// an atom beginning "K" itself. Anything else is Z.
//
// lits: a real the numb of exactly its value; a bracket or byte text its
// first eight bytes as a signed little-endian integer; a number text its
// canonical text; a NumberList the canonical text of the number it spells
// (a malformed cell gives K, a tail that is neither K nor a number text
// Z); a void value or an array Z.
//
// Both walk lists with loops, never natively per cell. The handlers follow
// the registry contract (language/registry.h).
#pragma once

#include "runtime/node.h"

Value *prim_lots(Value *out, Value call);
Value *prim_lits(Value *out, Value call);

// The values of lots and lits for x (kept).
Value lots_value(Node *x);
Value lits_value(Node *x);
