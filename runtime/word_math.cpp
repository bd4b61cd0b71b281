// word_math.cpp - bit length, integer square root and one bit of a word
// (see word_math.h).
#include "runtime/word_math.h"

#include "runtime/assertion.h"

// bit_length(0) = 0, else bit_length(n / 2) + 1 with division toward zero.
int bit_length(int64_t n) {
  int bits = 0;
  while (n != 0) {
    n /= 2;
    bits++;
  }
  return bits;
}

// Binary search for the largest lo with lo * lo <= n. The upper end starts
// at min(n, 2^32 - 1) + 1 and the square is tested by division, so every
// 64-bit n is served without overflow.
uint64_t integer_sqrt(uint64_t n) {
  uint64_t lo = 0;
  uint64_t hi = (n < 0xFFFFFFFFull ? n : 0xFFFFFFFFull) + 1;
  while (lo != hi - 1) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (mid > n / mid)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// Contract: 0 <= n <= 63.
uint64_t set_word_bit(int64_t n, int flag, uint64_t word) {
  brem_assert(n >= 0);
  brem_assert(n <= 63);
  uint64_t bit = uint64_t(1) << n;
  return flag ? word | bit : word & ~bit;
}
