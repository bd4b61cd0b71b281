// cray.h - arrays: one atom "\n" followed by n unaligned 8-byte slots.
//
// The slot count n (below 2^26) is the aux field. A slot holds the address
// of its element's node, owning one reference, or 0 when empty; an empty
// slot reads as a new atom Z. Storing an atom whose text begins with "U"
// empties a slot instead. Operations consume their Value arguments.
#pragma once

#include <cstdint>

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
