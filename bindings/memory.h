// memory.h - the memory bindings: blocks of the C runtime's heap (malloc,
// calloc, realloc, free) and the byte-block functions over raw addresses
// (memchr, memcmp, memcpy and memmove, memset, bzero).
//
// Every argument is an integer: a block is known only by its address (0 is
// the null pointer), a count or size is all 64 bits of the integer (a
// negative one as its two's complement), a byte is the low 32 bits of a C
// int of which the C function uses the low 8. No memory binding takes a
// text value. Nothing tracks the blocks: the program frees what it
// allocates.
//
// Beyond the kind tests the bindings refuse, with the C function's error
// result and errno EINVAL, what the C runtime would otherwise meet as
// undefined behaviour: a null address for a non-empty range, a range whose
// address plus count passes the end of the address space, and a calloc
// whose count times size overflows 64 bits. A request for more than
// PTRDIFF_MAX bytes (every negative size among them) answers 0 with
// ENOMEM, as the heap itself does, without reaching the allocator.
//
// Every handler follows the six binding steps of convention.h; memcpy and
// memmove are one handler, which copies through memmove.
#pragma once

#include "runtime/node.h"

Value *bind_malloc(Value *out, Value call);  // size
Value *bind_calloc(Value *out, Value call);  // count, size
Value *bind_realloc(Value *out, Value call); // block or 0, size
Value *bind_free(Value *out, Value call);    // block or 0
Value *bind_memchr(Value *out, Value call);  // block, byte, count
Value *bind_memcmp(Value *out, Value call);  // left, right, count
Value *bind_memcpy(Value *out, Value call);  // destination, source, count
Value *bind_memset(Value *out, Value call);  // block, byte, count
Value *bind_bzero(Value *out, Value call);   // block, count
