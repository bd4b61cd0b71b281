// sequence_ops.h - the sequence cases of the arithmetic builtins: joining
// texts, cutting texts and arrays, lazily concatenating bracket texts and
// repeating texts and arrays. number_ops.cpp dispatches to them by kind;
// concatenating arrays and pushing one element onto an array are the cray
// services themselves (cray_concat, cray_push_back, cray_push_front).
//
// Lengths: a post counts its data bytes, a zits the inner bytes of its
// flattened text (between the outer brackets), a cray its slots. Every
// result is a new value: a post, a zits atom, a cray, an application, or
// one of the atoms "()", "[]" and Z. No argument is changed in place. An
// array result never holds CRAY_MAX_SLOTS + 1 slots or more: it answers Z.
//
// Counts (the hint of a drop or a repeat) are read as signed 64-bit
// integers, a larger magnitude taken modulo 2^64: 2^64 + 1 counts as 1, and
// 2^63 as -2^63, whose magnitude is larger than any length. A text repeat
// too large for any address space ends the process as memory running out.
//
// Ownership: every Value argument is consumed; results carry one reference.
#pragma once

#include "runtime/node.h"

// plus of two values of kinds post, zits, hint, numb or real, at least one
// of them a post or a zits: the bytes of a, then those of b (a post its
// data, a zits its inner bytes, a number its canonical text, a real its
// "%e" text), as a post when either side is a post, else as a zits.
Value sequence_join(Value a, Value b);

// dash of a post, zits or cray s and a hint n, m = |n| and L the length:
// m > L answers Z; a text loses n bytes in front (n > 0) or -n at the back
// (n <= 0), m = L giving "()" or "[]", and a zits whose kept bytes do not
// balance answers Z; an array loses n slots at the back (n > 0) or -n in
// front (n <= 0).
Value sequence_drop(Value s, Value n);

// dash of two zits: the lazy concatenation (a b), b appended to a as one
// further element when it is read.
Value sequence_apply(Value a, Value b);

// mult of a post, zits or cray s and a hint n: n < 0 answers Z, n = 0 the
// empty sequence of s's kind; otherwise n copies of s one after another.
// An array result beyond CRAY_MAX_SLOTS slots answers Z.
Value sequence_repeat(Value s, Value n);

// True when the bytes p[0..n) balance as a bracket text: "[" adds one, "]"
// takes one away, and the depth never falls below zero and ends at zero.
bool sequence_bytes_balance(const uint8_t *p, int64_t n);
