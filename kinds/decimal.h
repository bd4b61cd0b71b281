// decimal.h - decimal arithmetic: the digit strings and hint texts with
// which integers compute, on the decimal limbs (base 10^18) of limbs.h.
//
// DecimalDigits: a ByteString of ASCII digits, least significant first
// (byte i is the digit of 10^i). The empty string is zero; digits beyond
// the end read 0 and high zeros mean nothing to the value. The digit
// operations keep the exact lengths that the plain digit-at-a-time
// algorithms give (digits_sub keeps the minuend's length, digits_add grows
// by one on a final carry, digits_remainder has the dividend's length...),
// but compute on limbs.
//
// Hint text: the canonical text of a signed integer, most significant
// digit first: "0", a numeral without leading zero ("42"), or '0' and the
// magnitude's numeral for a negative integer ("042"). "00..." is no hint.
//
// Ownership: string operations that build a new string consume their
// string arguments (passed by value) and return one reference; predicates
// and readers keep theirs (const reference).
#pragma once

#include <cstdint>

#include "kinds/limbs.h"
#include "runtime/byte_string.h"
#include "runtime/node.h"

// ------------------------------------------------------ decimal limbs

// The length of the run of ASCII digits that p[0..n) starts with; eight
// bytes are looked at a time.
int64_t dec_digit_run(const uint8_t *p, int64_t n);
// Decimal limbs of n ASCII digits given most significant first.
Limbs dec_from_msd(const uint8_t *p, int64_t n);
// Decimal limbs of n ASCII digits given least significant first.
Limbs dec_from_lsd(const uint8_t *p, int64_t n);
Limbs dec_from_u64(uint64_t v);
// Writes the decimal digits of v (at least one, at most 20), most
// significant first; returns their number.
inline int dec_put_u64(uint64_t v, uint8_t *out) {
  uint8_t tmp[20];
  int n = 0;
  do {
    tmp[n++] = (uint8_t)('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = 0; i < n; i++) out[i] = tmp[n - 1 - i];
  return n;
}

// Number of decimal digits of a (0 for zero).
int64_t dec_digit_count(const Limbs &a);
// Writes the digit_count digits of a (a > 0) most significant first.
void dec_write_msd(const Limbs &a, uint8_t *out);
// Writes exactly len digits of a, least significant first, high zeros
// padded; a must have at most len digits.
void dec_write_lsd(const Limbs &a, uint8_t *out, int64_t len);
// The numeral of a ("0" for zero).
ByteString dec_to_text(const Limbs &a);
// Value of a if it is below 2^64 (returns true), else false.
bool dec_to_u64(const Limbs &a, uint64_t *out);

Limbs dec_add(const Limbs &a, const Limbs &b);
Limbs dec_sub(const Limbs &a, const Limbs &b); // a >= b
Limbs dec_mul(const Limbs &a, const Limbs &b);
// q = floor(a / b), r = a mod b; b not zero. Either output may be null.
void dec_divmod(const Limbs &a, const Limbs &b, Limbs *q, Limbs *r);
// a^e.
Limbs dec_pow(const Limbs &a, uint64_t e);

// ------------------------------------------------------ decimal digits

ByteString digits_add(ByteString a, ByteString b);
// b <= a (assertion); exactly as many digits as a.
ByteString digits_sub(ByteString a, ByteString b);
// d in 0..9 (assertion).
ByteString digits_times_digit(ByteString a, int8_t d);
ByteString digits_shift(ByteString a, int64_t n);
ByteString digits_mul(ByteString a, ByteString b);
// b not zero (assertion): floor(a / b) if truncate, else ceil(a / b),
// without high zeros (zero is the empty string).
ByteString digits_divide(ByteString a, ByteString b, bool truncate);
ByteString digits_halve(ByteString a);
// b not zero (assertion): a mod b, as many digits as a has.
ByteString digits_remainder(ByteString a, ByteString b);
ByteString digits_power(ByteString a, ByteString e);
bool digits_less(const ByteString &a, const ByteString &b);
bool digits_less_equal(const ByteString &a, const ByteString &b);
bool digits_is_zero(const ByteString &a);
bool digits_is_one(const ByteString &a);
bool digits_is_even(const ByteString &a);
// The magnitude text of a: most significant first, "0" for zero.
ByteString digits_to_text(ByteString a);
// Digits of the magnitude of the hint text t ("0" gives the empty string).
ByteString text_to_digits(ByteString t);

// Decimal limbs of a DecimalDigits string (high zeros dropped).
Limbs digits_to_limbs(const ByteString &a);

// ------------------------------------------------------ hint texts

bool is_hint_text(const ByteString &t);
void require_hint_text(const ByteString &t);
bool hint_text_is_non_negative(const ByteString &t);
ByteString hint_text_negate(ByteString t);
// m: a magnitude text, not empty, no leading zero unless it is "0".
ByteString make_hint_text(bool non_negative, ByteString m);
ByteString hint_text_add(ByteString a, ByteString b);
ByteString hint_text_halve(ByteString t);
Value hint_text_to_value(ByteString t);
