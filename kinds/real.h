// real.h - real values and C addresses.
//
// A real is an IEEE 754 binary64 double held in an atom of exactly nine
// bytes: ' ' (0x20) and the eight bytes of the double, little-endian. The
// bytes may hold NUL; the first byte alone tells the kind. Every double is
// representable, negative zero, infinities and NaN payloads included.
//
// RealBitTree: a complete tree of depth 6 of cells ((V left) right) over 64
// leaves, K for a 1 bit and H for a 0 bit; the leaves from left to right
// are bits 0 to 63 of the double's pattern, the lower bits on the left.
//
// C addresses: a hint is its own integer; a post gives the address of its
// first data byte, a bracket-text atom the address of its own text ("[",
// the inner bytes, "]", NUL), a lazy concatenation of bracket texts the
// address of its flattened text, made once and kept with the node. The
// address stays valid only while the caller holds the value.
//
// Ownership: Values passed by value are consumed; the _of forms keep their
// argument; results carry one reference.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

Value make_real(double d);
// v must be an atom whose first byte is ' ' (assertion).
void require_real(const Node *v);
double real_value(Value v);
double real_value_of(const Node *v);
// The double formatted with "%e" ("1.500000e+00").
ByteString real_to_text(Value v);
// The bracket text "[" + the "%e" text + "]".
Value real_to_zits(Value v);
// A real unchanged; a hint rounded to nearest (hint_to_double); a numb
// truncated toward zero (numb_to_double). Any other kind: "truecast".
Value to_real(Value v);
// The numb of exactly the real's value; zeros, infinities and NaNs give
// "00".
Value real_to_numb(Value v);
// Bit i (0 to 51, assertion) of the pattern of d.
bool double_mantissa_bit(int i, double d);
Value real_to_bit_tree(Value v);

// The kind is post, hint or zits.
bool is_address_like(Value v);
bool is_address_like_of(const Node *v);
// The C address of a post, hint or zits (any other kind: assertion).
uint64_t value_to_address(Value v);
uint64_t value_to_address_of(const Node *v);
