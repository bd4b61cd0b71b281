// base64_digits.h - the digit alphabet of the interpreter's base-64
// numbers: the lengths inside byte-text atoms and the text positions of
// error reports.
//
// The alphabet is
//   "_abcdefghijklmnopqrustvwzxy0123456789ABCDEFGHIJKLMNOPQRUSTVWZXY~"
// and a digit's value is its index (note "rust" and "wzxy"). Numbers are
// written most significant digit first, with no leading zero digit.
#pragma once

#include <cstdint>

extern const char DIGIT_ALPHABET[65];

// Value (0..63) of one alphabet digit; any other byte is fatal.
int digit_value(uint8_t c);
