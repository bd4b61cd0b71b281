// post.h - byte texts: the atom "(" + base-64 length digits + ")" + data.
//
// The digit alphabet "_abcdefghijklmnopqrustvwzxy0123456789ABCDEFGHIJKLMNOPQRUSTVWZXY~"
// writes byte-text lengths and the text positions of error reports; a
// digit's value is its index (note the order "rust" and "wzxy").
#pragma once

#include <cstdint>

extern const char DIGIT_ALPHABET[65];

// Value (0..63) of one alphabet digit; any other byte is fatal.
int digit_value(uint8_t c);
