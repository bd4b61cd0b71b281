// word_math.h - small functions of one 64-bit word: its bit length, the
// integer square root and setting or clearing one bit.
#pragma once

#include <cstdint>

int bit_length(int64_t n);
uint64_t integer_sqrt(uint64_t n);
uint64_t set_word_bit(int64_t n, int flag, uint64_t word);
