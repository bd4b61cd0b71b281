// hint.h - integer values (hint): machine integers in and out, the kind
// tests, sign, zero and parity tests, the order, the arithmetic behind
// plus, dash, mult, over, cent, powa and wave, and conversions to numb and
// real.
//
// A hint is a hint text atom ("0", "42", "042" for -42), a NumberList whose
// first cell holds K (d1 the sign, the magnitude from d2 up under the
// sentinel), or the atom K, which counts as zero. Equal integers in
// different forms are equal to every operation here. Results are
// canonical hint text atoms, except that hint_negate and hint_magnitude
// hand back a text or K argument itself where it needs no change.
//
// Both operands below 2^64 in magnitude compute on machine words and write
// the result atom straight from a stack buffer; larger ones compute on
// decimal limbs (decimal.h), so texts are never converted to binary for
// arithmetic.
//
// Ownership: every Value argument is consumed; Value results carry one
// reference; the _of forms keep their argument.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

// ------------------------------------------------------------ machine words

Value make_hint(int64_t n);
Value make_hint_unsigned(uint64_t n);
// v (a hint) modulo 2^64 in the signed range; K reads as 0.
int64_t read_hint(Value v);
int64_t hint_to_i64(Value v);
int64_t read_hint_of(const Node *v);

// ------------------------------------------------------------ tests

// The atom K; an atom beginning '0' whose second byte is not '0'; an atom
// beginning 1 to 9; an application whose function part is (J K).
bool is_hint(Value v);
bool is_hint_of(const Node *v);
void require_hint(const Node *v);
// The text of a text atom unchanged; the canonical text of a NumberList.
ByteString hint_text(Value v);
Value hint_magnitude(Value v);
// DecimalDigits (least significant first) of |v|; zero gives "".
ByteString hint_magnitude_digits(Value v);
bool hint_is_non_negative(Value v);
bool hint_is_zero(Value v);
bool hint_is_zero_checked(Value v);
bool hint_is_even(Value v);
bool hint_is_odd(Value v);
// K, "0", a text beginning 1 to 9, or a non-negative hint NumberList.
bool is_unsigned_number_form(Value v);
void require_unsigned_number_form(const Node *v);
// Data bits of the hint v: one per well-formed cell, plus the bit count of
// a final number text.
int64_t number_bit_count(Value v);
// A digit-first atom, or a NumberList of well-formed cells ending in K or a
// digit-first atom.
bool is_well_formed_number(Value v);

// ------------------------------------------------------------ arithmetic

bool hint_less(Value a, Value b);
bool hint_greater_equal(Value a, Value b);
Value hint_plus(Value a, Value b);
Value hint_dash(Value a, Value b);
Value hint_mult(Value a, Value b);
// floor(a / b); the atom Z when b = 0.
Value hint_over(Value a, Value b);
// For unsigned forms a, b: floor (truncate) or ceil of a / b; K when b = 0.
Value hint_divide_magnitudes(bool truncate, Value a, Value b);
// |a - b floor(a / b)|; the atom Z when b = 0.
Value hint_cent(Value a, Value b);
// a^e for e >= 0, "0" for e < 0.
Value hint_power(Value a, Value e);
Value hint_negate(Value a);

// ------------------------------------------------------------ conversions

// The BitString of v without its kind mark (d1 at bit 0).
ByteString hint_to_signed_bits(Value v);
Value hint_to_numb(Value v);
// A real atom: the double nearest v (infinity beyond the range).
Value hint_to_double(Value v);
