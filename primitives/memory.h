// memory.h - raw memory and node handles: copy, post, leak, bond, cray,
// and the raw-memory element access refh to refo.
//
// Addresses travel as hints holding a raw address (0 for null). copy writes
// the bytes of a value at an address, post reads n bytes at an address into
// a new byte text. An address valid for the access is the caller's to
// make; only those no object can have are refused with Z before memory is
// touched: null (except by post with a count of 0, which reads nothing),
// 1 to 65535 and 2^47 and above (runtime/address.h), for copy, post, bond
// and every ref builtin. leak answers the address of a value's node and keeps the node
// alive for the rest of the run; bond turns such an address back into the
// value with one more reference. cray answers the one shared empty array
// from which the machine makes arrays. refh, refi, refj, refk read an
// unsigned little-endian element of 1, 2, 4, 8 bytes at an address; refl,
// refm, refn, refo write the low bytes of a value's two's-complement form
// there and answer I. They test that address and value are hints and
// that the address is not refused.
//
// Invariants: every node passed to leak holds one reference per leak call
// that is never dropped; the list of leaked nodes is kept in a process-wide
// vector, so the nodes stay reachable (and no leak checker flags them). The
// shared empty array is made on the first call of cray with count 1 (its
// slot's own reference) and lives until the process ends.
//
// The handlers follow the registry contract (language/registry.h): they
// consume the call node, write one reference into *out and answer out; a
// wrong kind is answered with a new atom Z.
#pragma once

#include <cstdint>

#include "runtime/node.h"

Value *prim_copy(Value *out, Value call);
Value *prim_post(Value *out, Value call);
Value *prim_leak(Value *out, Value call);
Value *prim_bond(Value *out, Value call);
Value *prim_cray(Value *out, Value call);

Value *prim_refh(Value *out, Value call);
Value *prim_refi(Value *out, Value call);
Value *prim_refj(Value *out, Value call);
Value *prim_refk(Value *out, Value call);
Value *prim_refl(Value *out, Value call);
Value *prim_refm(Value *out, Value call);
Value *prim_refn(Value *out, Value call);
Value *prim_refo(Value *out, Value call);

// Little-endian elements of w = 1, 2, 4 or 8 bytes at p, unaligned: the
// unsigned value read, and the low w bytes of v stored.
uint64_t load_le(const uint8_t *p, int w);
void store_le(uint8_t *p, int w, uint64_t v);

// The shared empty array, made on first use (kept; no reference added).
Node *shared_empty_cray();
