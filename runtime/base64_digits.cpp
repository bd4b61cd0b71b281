// base64_digits.cpp - the digit alphabet and its reverse table.
#include "runtime/base64_digits.h"

#include "runtime/assertion.h"

const char DIGIT_ALPHABET[65] =
    "_abcdefghijklmnopqrustvwzxy0123456789ABCDEFGHIJKLMNOPQRUSTVWZXY~";

namespace {
struct DigitTable {
  signed char value[256];
  DigitTable() {
    for (int i = 0; i < 256; i++) value[i] = -1;
    for (int i = 0; i < 64; i++) value[(uint8_t)DIGIT_ALPHABET[i]] = (signed char)i;
  }
};
const DigitTable digit_table;
} // namespace

// Contract: c is one of the 64 alphabet digits.
int digit_value(uint8_t c) {
  int v = digit_table.value[c];
  brem_assert(v >= 0);
  return v;
}
