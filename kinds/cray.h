// cray.h - arrays: one atom "\n" followed by n unaligned 8-byte slots.
//
// The slot count n (below 2^26) is the aux field. A slot holds the address
// of its element's node, owning one reference, or 0 when empty; an empty
// slot reads as a new atom Z. Storing an atom whose text begins with "U"
// empties a slot instead. Operations consume their Value arguments.
//
// Every cray made here is a fresh atom retained once for its result. No
// count wraps: an operation whose result would need CRAY_MAX_SLOTS + 1
// slots or more answers a new atom Z instead of a cray (the builtins test
// the bound first and never get there).
//
// The four comparisons answer a new atom K, H or Z. They and cray_render
// walk crays nested in crays with explicit stacks, never natively per level.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

constexpr int64_t CRAY_MAX_SLOTS = (int64_t(1) << 26) - 1;

void require_cray(const Node *v);
int64_t cray_length(Value v);
int64_t cray_length_of(const Node *v);
// Slot i with one more reference, or a new atom Z when empty.
Value cray_get(Value c, int64_t i);
// ((J e0) ((J e1) ... ((J e(n-1)) K))).
Value cray_to_list(Value c);
// A new cray of n empty slots (n below 2^26).
Value make_empty_cray(int64_t n);

// ------------------------------------------------------------ updates

// Slot i (0 <= i < n, the caller's) of this very node becomes v, or empty
// for a U atom. The new element is stored before the old one is released,
// so a finaliser run by that release already sees the new slot. For a
// caller that holds the only reference besides the one it passes here.
void cray_set_in_place(Value c, int64_t i, Value v);
// A new cray equal to c but for slot i (0 <= i < n, the caller's).
Value cray_with(Value c, int64_t i, Value v);
// A new cray of n + 1 slots, v last; Z when c already holds
// CRAY_MAX_SLOTS slots.
Value cray_push_back(Value c, Value v);
// A new cray of n + 1 slots, v first (value, then cray); Z when c
// already holds CRAY_MAX_SLOTS slots.
Value cray_push_front(Value v, Value c);
// A new cray of the slots of a, then those of b; Z when together they
// would pass CRAY_MAX_SLOTS.
Value cray_concat(Value a, Value b);

// ------------------------------------------------------------ comparisons

// K equal, H not equal, Z when an element pair is two distinct voids.
// Different lengths are H; slots holding the same node are equal unseen.
Value cray_same(Value a, Value b);
// The mirror of cray_same: K differ, H equal, Z as there.
Value cray_diff(Value a, Value b);
// Lexicographic by elements, then the shorter first: K, H or Z.
Value cray_less(Value a, Value b);
// Asks compare_same of each element pair first (Z answers Z, K moves on),
// then answers what compare_gteq gives for the first unequal pair; with
// no unequal pair H when a is shorter, else K.
Value cray_gteq(Value a, Value b);

// ------------------------------------------------------------ texts

// "cray", each slot s wrapping it as "(/ " + so far + " " + show(s) + ")".
ByteString cray_print(Value c);
// "[" + per slot (a cray its own rendering, anything else "[\"" +
// show(e) + "]", an empty slot as Z) + "]".
ByteString cray_render(Value c);
