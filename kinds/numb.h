// numb.h - binary numbers (numb): exact signed dyadic rationals, a finite
// sum of distinct powers of two (negative exponents allowed) with a sign.
//
// A numb is written as a number text beginning "00" or as a NumberList
// whose first cell holds H (number.h). Its arithmetic form is DyadicBits:
// a ByteString read as a little-endian bit string with no end marker,
//   bit 0      the sign, 1 for a non-negative value, 0 for a negative one;
//   bit 2p + 1 the term 2^p for p >= 0;
//   bit -2p    the term 2^p for p < 0;
// the value is the sign applied to the sum of the terms present. Zero is
// 0x01 (there is no negative zero); zero bytes above the highest set bit
// change nothing. DyadicBits N and the numb's BitString R relate by
// R = 2 N (bit 0 of R is the numb mark 0).
//
// Internally every operation computes on the value m 2^e, m an odd
// magnitude in binary limbs (number.h) and e a signed exponent; the texts
// and DyadicBits strings are read and written only at the edges. Numbers
// whose BitString fits in one machine word compute on 128-bit words
// without allocating limbs; products multiply by Karatsuba, remainders
// divide by Knuth's algorithm D (Burnikel-Ziegler for large divisors).
//
// Every numb_plus and numb_dash, and every dyadic_add, appends the line
// "jjaa" s_a s_b "\n" to the debug log, s the sign bits of the two
// summands ('1' not negative, '0' negative; for numb_dash the second
// summand is the negated operand), before the sum is computed.
//
// Ownership: Values and strings passed by value are consumed; predicates
// and readers taking a const reference or const Node * keep theirs;
// results carry one reference.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

// ------------------------------------------------------------ numb values

// v is an atom whose text begins "00", or an application whose function
// part is (J H) (a NumberList whose first bit is 0).
bool is_numb_of(const Node *v);
void require_numb(const Node *v);
// The DyadicBits of a numb.
ByteString numb_to_dyadic(Value v);
// The numb atom of DyadicBits N (not all zero bits).
Value dyadic_to_numb(ByteString n);
// The numb atom of (negative ? -1 : 1) m 2^e; m = 0 gives "00".
Value numb_from_scaled(bool negative, uint64_t m, int64_t e);

Value numb_plus(Value a, Value b);
// a + (-b).
Value numb_dash(Value a, Value b);
Value numb_mult(Value a, Value b);
Value numb_wave(Value a);
// The atom Z when b is zero; otherwise |a - b floor(a / b)|: |a| mod |b|
// when the signs agree, else 0 when that is 0 and |b| - (|a| mod |b|).
Value numb_cent(Value a, Value b);
bool numb_less(Value a, Value b);
bool numb_is_non_negative(Value a);
// The term 2^0 is present (number_units_bit).
bool numb_units_bit(Value a);
// A real atom: a truncated toward zero to a double; NaN (the pattern
// 7FF9000000000000) when its highest term lies above 2^1023 or below
// 2^-1074; zero gives +0.0.
Value numb_to_double(Value a);
// The same double, v kept.
double numb_double_of(const Node *v);

// The numb power behind powa for a numb base a and any exponent b:
//   b not is_well_formed_number: Z;
//   a the atom "004": Z when number_bit_count(b) > 60, else 2^read_hint(b);
//   b negative: Z; b zero: "001"; otherwise a^b exactly.
Value numb_power(Value a, Value b);
// The numb 2^e, one term.
Value numb_power_of_two(int64_t e);

// ------------------------------------------------------------ DyadicBits

bool dyadic_has(int64_t p, const ByteString &n);
// Bit 0 set and no other.
bool dyadic_is_zero(const ByteString &n);
void dyadic_require_non_negative(const ByteString &n);
bool dyadic_is_zero_checked(const ByteString &n);
// Magnitudes compared (the sign bits are not read).
bool dyadic_less(const ByteString &a, const ByteString &b);
bool dyadic_less_equal(const ByteString &a, const ByteString &b);
// The highest position present; n non-negative and not zero.
int64_t dyadic_top_position(const ByteString &n);
// Every position moved up by k; sign bit 1.
ByteString dyadic_shift(ByteString n, int64_t k);
// The magnitude operations take non-negative operands (assertion).
ByteString dyadic_add_magnitudes(ByteString a, ByteString b);
// b <= a (assertion).
ByteString dyadic_sub_magnitudes(ByteString a, ByteString b);
ByteString dyadic_mul_magnitudes(ByteString a, ByteString b);
// b not zero: r = a mod b; same_sign gives r, else 0 for r = 0 and b - r.
ByteString dyadic_mod_magnitudes(bool same_sign, ByteString a, ByteString b);
ByteString dyadic_negate(ByteString n);
// n with bit 0 set to s; a zero n gives zero.
ByteString dyadic_with_sign(bool s, ByteString n);
// Signed a + b; appends the debug-log line first.
ByteString dyadic_add(ByteString a, ByteString b);
ByteString dyadic_mul(ByteString a, ByteString b);
// The cent remainder; b not zero (assertion).
ByteString dyadic_mod_signed(ByteString a, ByteString b);
