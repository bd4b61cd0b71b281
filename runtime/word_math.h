// word_math.h - small functions of one 64-bit word: its bit length, the
// integer square root, setting or clearing one bit, and the hash mixer.
#pragma once

#include <cstdint>

int bit_length(int64_t n);
uint64_t integer_sqrt(uint64_t n);
uint64_t set_word_bit(int64_t n, int flag, uint64_t word);

// splitmix64's finaliser: every input bit reaches every output bit, so the
// low bits of the result can pick a cell of a hash table.
inline uint64_t mix64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
