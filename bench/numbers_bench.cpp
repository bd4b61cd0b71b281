// Integer arithmetic and number conversions: small operands (both below
// 2^64, result atom included) and large ones of n decimal digits.
#include <benchmark/benchmark.h>

#include <string>

#include "kinds/hint.h"
#include "kinds/number.h"

namespace {

std::string numeral(int64_t digits, uint64_t seed) {
  std::string s;
  uint64_t x = seed | 1;
  for (int64_t i = 0; i < digits; i++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s += (char)('0' + x % 10);
  }
  // Keeps the text at exactly the requested length and in the unsigned form, which begins with 1
  // to 9.
  if (s[0] == '0') s[0] = '7';
  return s;
}

Value atom(const std::string &s) {
  return atom_of_bytes(make_bytes_from(s.data(), (int64_t)s.size()));
}

using BinaryOp = Value (*)(Value, Value);

// Builds both atoms from text before the timed loop and owns them until the end, so callers pass
// only strings.
void run_binary(benchmark::State &state, BinaryOp op, const std::string &a,
                const std::string &b) {
  Value x = atom(a), y = atom(b);
  for (auto _ : state) {
    Value r = op(copy_value(x), copy_value(y));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
  release_value(y);
}

// ---------------------------------------------------------------- small

void BM_SmallPlus(benchmark::State &s) { run_binary(s, hint_plus, "123456789012", "0987654321"); }
// Here 2^63 - 1 minus -2^63 gives 2^64 - 1: the result overflows a signed 64-bit word but still
// fits an unsigned one.
void BM_SmallDash(benchmark::State &s) { run_binary(s, hint_dash, "9223372036854775807", "09223372036854775808"); }
// Both magnitudes are 2^64 - 1, the largest one-word value, so the product needs a full 128 bits.
void BM_SmallMult(benchmark::State &s) { run_binary(s, hint_mult, "18446744073709551615", "018446744073709551615"); }
// The division is not exact and the dividend is negative, so the rounding of a negative quotient
// is part of the work.
void BM_SmallOver(benchmark::State &s) { run_binary(s, hint_over, "018446744073709551615", "12345"); }
void BM_SmallCent(benchmark::State &s) { run_binary(s, hint_cent, "18446744073709551615", "0999999937"); }
void BM_SmallLess(benchmark::State &s) {
  // The magnitudes are equal, so only the sign decides the order.
  Value x = atom("123456789"), y = atom("0123456789");
  for (auto _ : s) benchmark::DoNotOptimize(hint_less(copy_value(x), copy_value(y)));
  release_value(x);
  release_value(y);
}
BENCHMARK(BM_SmallPlus);
BENCHMARK(BM_SmallDash);
BENCHMARK(BM_SmallMult);
BENCHMARK(BM_SmallOver);
BENCHMARK(BM_SmallCent);
BENCHMARK(BM_SmallLess);

void BM_MakeHint(benchmark::State &s) {
  int64_t n = -1234567890123456789;
  for (auto _ : s) {
    // Counting n up gives make_hint a different value on every pass, so the call cannot be reduced
    // to one constant result.
    Value r = make_hint(n++);
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
}
void BM_ReadHint(benchmark::State &s) {
  // This is -(2^63 - 1), close to the lower end of the signed 64-bit range.
  Value x = atom("09223372036854775807");
  for (auto _ : s) benchmark::DoNotOptimize(read_hint(copy_value(x)));
  release_value(x);
}
void BM_NumberRestSmall(benchmark::State &s) {
  Value x = atom("1234567890123");
  for (auto _ : s) {
    // x is passed without copy_value because this call leaves the caller's reference alone; the
    // release after the loop is the only one.
    Value r = number_atom_rest(x);
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
}
BENCHMARK(BM_MakeHint);
BENCHMARK(BM_ReadHint);
BENCHMARK(BM_NumberRestSmall);

// ---------------------------------------------------------------- large

void BM_LargePlus(benchmark::State &s) {
  run_binary(s, hint_plus, numeral(s.range(0), 1), numeral(s.range(0), 2));
}
void BM_LargeDash(benchmark::State &s) {
  run_binary(s, hint_dash, numeral(s.range(0), 3), numeral(s.range(0), 4));
}
void BM_LargeMult(benchmark::State &s) {
  run_binary(s, hint_mult, numeral(s.range(0), 5), numeral(s.range(0), 6));
}
// 2n digits by n digits.
void BM_LargeOver(benchmark::State &s) {
  // Dividing 2n digits by n digits leaves a quotient of n or n + 1 digits, so quotient and divisor
  // grow together.
  run_binary(s, hint_over, numeral(2 * s.range(0), 7), numeral(s.range(0), 8));
}
// The multiplier of 10 yields the sizes 100, 1000, 10000 and 100000.
BENCHMARK(BM_LargePlus)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_LargeDash)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_LargeMult)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_LargeOver)->RangeMultiplier(10)->Range(100, 100000);

// Decimal text to BitString and back.
void BM_TextToBits(benchmark::State &s) {
  std::string t = numeral(s.range(0), 9);
  for (auto _ : s) {
    // The conversion uses up its input, so the byte string is built anew inside the loop and its
    // cost is part of the measurement.
    ByteString b = text_to_bits(make_bytes_from(t.data(), (int64_t)t.size()));
    benchmark::DoNotOptimize(b);
    release_bytes(b);
  }
}
void BM_BitsToText(benchmark::State &s) {
  std::string t = numeral(s.range(0), 10);
  ByteString b = text_to_bits(make_bytes_from(t.data(), (int64_t)t.size()));
  for (auto _ : s) {
    // share_bytes supplies the reference that the conversion uses up, so b stays valid for the
    // next pass and is released once at the end.
    ByteString r = bits_to_number_text(share_bytes(b));
    benchmark::DoNotOptimize(r);
    release_bytes(r);
  }
  release_bytes(b);
}
// The extra size 18 covers the one-word case, since 10^18 is below 2^63.
BENCHMARK(BM_TextToBits)->Arg(18)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_BitsToText)->Arg(18)->RangeMultiplier(10)->Range(100, 100000);

} // namespace
