// number.h - number bits and number texts: the bit model shared by the
// integers (hint) and the binary numbers (numb), its three written forms
// and the conversions between them.
//
// Every number is a finite bit sequence d0 d1 ... d(n-1), n >= 1:
//   d0 the kind mark (1 hint, 0 numb); n = 1 is the zero of that kind;
//   d1 the sign (1 not negative, 0 negative);
//   the rest, topped by an implicit 1 bit (the sentinel), the magnitude:
//   for a hint m = R >> 2; for a numb R >> 1 is its DyadicBits string.
//
// BitString: a ByteString read as a little-endian bit string (bit i is bit
// i mod 8 of byte i div 8) whose highest set bit is the sentinel; R is that
// string read as an integer. It is normalised when it is not empty and its
// last byte is not zero; 0x01 is the empty sequence (the atom K).
//
// Number text: "0" (R = 3), D (R = 4D + 3), "0" D (R = 4D + 1), "00"
// (R = 2), "00" and z >= 1 zeros (R = 2^(z+1)), "00", z zeros and D
// (R = 2^(z+1) + D 2^(z+2)), D a numeral without leading zero. Every text
// made only of digits is canonical. A digit-first atom with other bytes is
// read up to its first non-digit: its numeral is the run of digits there
// (an empty numeral reads as zero, and "0" with an empty numeral is the
// hint zero).
//
// NumberList: ((J b) rest) cells, b K (1) or H (0), the outermost cell d0,
// ending in K or in a number text whose whole bit sequence follows. A
// malformed cell, or a tail that is neither K nor a digit-first atom, ends
// the list as if it were K.
//
// Internally the bits are binary limbs (decimal.h); texts convert through
// decimal limbs by divide and conquer with Karatsuba products, so
// conversions are sub-quadratic, and numbers below 2^62 take a
// single-word path.
//
// Ownership: Values, texts and BitStrings given to builders are consumed
// (by value); readers and predicates keep theirs (const reference or const
// Node *); results carry one reference.
#pragma once

#include <cstdint>

#include "kinds/decimal.h"
#include "runtime/byte_string.h"
#include "runtime/node.h"

// ------------------------------------------------------------ number level

// v is the atom K, a digit-first atom, or an application whose function
// part is (J H) or (J K) (only the outermost cell is examined).
bool is_number(Value v);
bool is_number_of(const Node *v);
void require_number(const Node *v);

ByteString number_to_bits(Value v);
// The canonical text of v ("K" for the atom K).
ByteString number_to_text(Value v);
ByteString number_to_text_inner(Value v);
// The BitString of a non-empty text.
ByteString text_to_bits(ByteString text);
// R must have at least one data bit once trailing zero bytes are dropped.
ByteString bits_to_number_text(ByteString r);
// The atom K for 0x01, else a new atom of bits_to_number_text.
Value bits_to_number(ByteString r);
// The NumberList of R's data bits, ending in K.
Value bits_to_number_list(ByteString r);
// The data bits of a followed by those of b (both normalised).
ByteString bits_concat(ByteString a, ByteString b);
// False under two data bits, true at exactly two, else data bit d2.
bool number_units_bit(Value v);
// Raw bits 2 to 65 of v's BitString.
uint64_t number_magnitude_u64(Value v);
// H when the text begins "00", else K.
Value number_text_first_bit(ByteString text);
// The number of the text's bits without d0; K when nothing is left.
Value number_text_rest(ByteString text);
// The same two for a number atom, kept.
Value number_atom_first_bit(const Node *atom);
Value number_atom_rest(const Node *atom);

// ------------------------------------------------------------ BitStrings

bool bits_is_normalised(const ByteString &s);
void bits_assert_normalised(const ByteString &s);
bool bits_is_number(const ByteString &s);
int64_t bits_count(const ByteString &s);
bool bits_data_bit(int64_t i, const ByteString &s);

// Raw bit strings: unbounded non-negative integers, every bit counts.
bool bits_get(int64_t i, const ByteString &s);
// Sets raw bit i to b, first growing s with zero bytes; a shared record is
// copied first, so other holders never see the change.
void bits_set(int64_t i, bool b, ByteString &s);
int64_t bits_length(const ByteString &s);
bool bits_any_set(const ByteString &s);
bool bits_all_zero(const ByteString &s);
ByteString bits_trim(ByteString s);
ByteString bits_zeros(int64_t n);
// s 2^n, ceil(n / 8) bytes longer than s.
ByteString bits_shift_up(int64_t n, ByteString s);
// a + b, one byte longer than the longer operand.
ByteString bits_add(ByteString a, ByteString b);
// s + k, k >= 0.
ByteString bits_add_int(ByteString s, int64_t k);
// s k, 0 <= k < 2^63.
ByteString bits_times_int(ByteString s, int64_t k);
// floor(s / n) for 0 < n < 2^56, with the byte length of s.
ByteString bits_divide_small(ByteString s, int64_t n);
int bits_mod_10(const ByteString &s);
ByteString bits_increment(ByteString s);

// ------------------------------------------------------------ binary limbs

Limbs bin_from_bytes(const uint8_t *p, int64_t n);
// Exactly nbytes little-endian bytes (nbytes must hold the value).
ByteString bin_to_bytes(const Limbs &a, int64_t nbytes);
int64_t bin_bit_length(const Limbs &a);
inline bool bin_bit(const Limbs &a, int64_t i) {
  size_t w = (size_t)(i >> 6);
  return w < a.size() && ((a[w] >> (i & 63)) & 1);
}
void bin_set_bit(Limbs &a, int64_t i);
Limbs bin_shift_left(const Limbs &a, int64_t n);
Limbs bin_shift_right(const Limbs &a, int64_t n);
Limbs bin_from_dec(const Limbs &dec);
Limbs dec_from_bin(const Limbs &bin);

// R of a number in any form, as binary limbs (sentinel included).
Limbs number_bits_limbs(const Node *v);
// R of a digit-first text of n > 0 bytes.
Limbs text_bits_limbs(const uint8_t *t, int64_t n);
// The canonical text of R (at least one data bit).
ByteString bits_limbs_to_text(const Limbs &r);
