// Binary-number arithmetic and real conversions: small operands (both
// BitStrings in one word, result atom included), large operands of about
// n magnitude bits with a fraction, and the real <-> numb and text paths.
// numb_plus and numb_dash include their debug-log line (an open, write and
// close of /tmp/both.bug per call).
#include <benchmark/benchmark.h>

#include <string>

#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/real.h"

namespace {

// Generates repeatable decimal digits with a 64-bit xorshift generator, so every run measures the
// same operands. The same seed and count give the same text.
std::string numeral(int64_t digits, uint64_t seed) {
  std::string s;
  // Xorshift stays at zero once it is there, so the low bit is forced on. That makes an even seed
  // equal to the next odd one: 2 and 3 yield the same digits, while 3 and 4 start from 3 and 5 and
  // differ.
  uint64_t x = seed | 1;
  for (int64_t i = 0; i < digits; i++) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s += (char)('0' + x % 10);
  }
  // A leading zero would shorten the number, and big_numb uses one to mark a negative. With digits
  // 0, s[0] reads the terminator and the text stays empty.
  if (s[0] == '0') s[0] = '7';
  return s;
}

Value atom(const std::string &s) {
  return atom_of_bytes(make_bytes_from(s.data(), (int64_t)s.size()));
}

// A numb of about bits magnitude bits, a quarter of them below the point.
Value big_numb(int64_t bits, uint64_t seed, bool negative) {
  std::string text = negative ? "0" : "";
  // One bit is worth about 0.30103 decimal digits (log10 of 2), and integer division rounds down,
  // hence the extra digit: 1000 bits give 301 + 1 = 302 digits.
  text += numeral(bits * 30103 / 100000 + 1, seed);
  Value i = hint_to_numb(atom(text));
  // Multiplying by a negative power of two moves the point without changing the significant bits;
  // for 1000 bits the factor is 2^-250.
  return numb_mult(i, numb_power_of_two(-bits / 4));
}

using BinaryOp = Value (*)(Value, Value);

// Takes over the references x and y and releases them after the loop. Callers build the operands
// as arguments, so their construction is not timed.
void run_binary(benchmark::State &state, BinaryOp op, Value x, Value y) {
  for (auto _ : state) {
    // op uses up the references it receives, so every pass makes new ones; without the copies x
    // and y would be gone after the first pass. The timing therefore includes two copies and the
    // release of the result.
    Value r = op(copy_value(x), copy_value(y));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
  release_value(y);
}

// ------------------------------------------------------------ small

void BM_NumbPlusSmall(benchmark::State &state) {
  run_binary(state, numb_plus, atom("0012345"), atom("000777"));
}
BENCHMARK(BM_NumbPlusSmall);

void BM_NumbMultSmall(benchmark::State &state) {
  run_binary(state, numb_mult, atom("0012345"), atom("000777"));
}
BENCHMARK(BM_NumbMultSmall);

void BM_NumbCentSmall(benchmark::State &state) {
  run_binary(state, numb_cent, atom("0012345"), atom("000777"));
}
BENCHMARK(BM_NumbCentSmall);

void BM_NumbLessSmall(benchmark::State &state) {
  Value x = atom("0012345"), y = atom("000777");
  // The result goes straight to DoNotOptimize and is not released, which is why the comparison
  // does not use run_binary.
  for (auto _ : state) benchmark::DoNotOptimize(numb_less(copy_value(x), copy_value(y)));
  release_value(x);
  release_value(y);
}
BENCHMARK(BM_NumbLessSmall);

void BM_NumbWaveSmall(benchmark::State &state) {
  Value x = atom("0012345");
  for (auto _ : state) {
    Value r = numb_wave(copy_value(x));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
}
BENCHMARK(BM_NumbWaveSmall);

// ------------------------------------------------------------ large

void BM_NumbPlusLarge(benchmark::State &state) {
  // The operands have opposite signs and about the same size, so the sum comes down to a
  // difference of magnitudes.
  run_binary(state, numb_plus, big_numb(state.range(0), 1, false),
             big_numb(state.range(0), 2, true));
}
BENCHMARK(BM_NumbPlusLarge)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_NumbMultLarge(benchmark::State &state) {
  run_binary(state, numb_mult, big_numb(state.range(0), 3, false),
             big_numb(state.range(0), 4, true));
}
BENCHMARK(BM_NumbMultLarge)->Arg(1000)->Arg(10000)->Arg(100000);

// Remainder of an n-bit value by one of n/2 bits.
void BM_NumbCentLarge(benchmark::State &state) {
  run_binary(state, numb_cent, big_numb(state.range(0), 5, false),
             big_numb(state.range(0) / 2, 6, true));
}
BENCHMARK(BM_NumbCentLarge)->Arg(1000)->Arg(10000)->Arg(100000);

// 2^n cent 3: a quotient of n bits, one machine-word divisor.
void BM_NumbCentPowerOfTwo(benchmark::State &state) {
  run_binary(state, numb_cent, numb_power_of_two(state.range(0)), atom("005"));
}
BENCHMARK(BM_NumbCentPowerOfTwo)->Arg(1000)->Arg(100000);

void BM_NumbLessLarge(benchmark::State &state) {
  // Both values are positive with equally many decimal digits, so the sign cannot tell them apart.
  Value x = big_numb(state.range(0), 7, false), y = big_numb(state.range(0), 8, false);
  for (auto _ : state) benchmark::DoNotOptimize(numb_less(copy_value(x), copy_value(y)));
  release_value(x);
  release_value(y);
}
BENCHMARK(BM_NumbLessLarge)->Arg(1000)->Arg(100000);

void BM_NumbPower(benchmark::State &state) {
  Value b = atom("0021"), e = atom(std::to_string(state.range(0)));
  run_binary(state, numb_power, b, e);
}
BENCHMARK(BM_NumbPower)->Arg(100)->Arg(10000);

// ------------------------------------------------------------ conversions

void BM_NumbToDouble(benchmark::State &state) {
  // Argument 0 selects the one-word atom; another argument is the magnitude in bits for big_numb.
  Value x = state.range(0) ? big_numb(state.range(0), 9, false) : atom("0012345");
  for (auto _ : state) {
    Value r = numb_to_double(copy_value(x));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
}
BENCHMARK(BM_NumbToDouble)->Arg(0)->Arg(1000);

void BM_RealToNumb(benchmark::State &state) {
  // Argument 0 takes 1.5, which is exact in a few bits; argument 1 takes a value near 2^-995, far
  // below the point yet still a normal double.
  Value x = make_real(state.range(0) ? 3.14159e-300 : 1.5);
  for (auto _ : state) {
    Value r = real_to_numb(copy_value(x));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
}
BENCHMARK(BM_RealToNumb)->Arg(0)->Arg(1);

void BM_RealToText(benchmark::State &state) {
  Value x = make_real(3.14159e-30);
  for (auto _ : state) {
    ByteString t = real_to_text(copy_value(x));
    benchmark::DoNotOptimize(t);
    release_bytes(t);
  }
  release_value(x);
}
BENCHMARK(BM_RealToText);

void BM_HintToReal(benchmark::State &state) {
  // Any 15-digit integer is below 2^53 and exact as a double; 300 digits need rounding but stay
  // under the largest double, about 1.8e308.
  Value x = atom(numeral(state.range(0), 11));
  for (auto _ : state) {
    Value r = to_real(copy_value(x));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
}
BENCHMARK(BM_HintToReal)->Arg(15)->Arg(300);

void BM_RealToBitTree(benchmark::State &state) {
  Value x = make_real(-2.5);
  for (auto _ : state) {
    Value r = real_to_bit_tree(copy_value(x));
    benchmark::DoNotOptimize(r);
    release_value(r);
  }
  release_value(x);
}
BENCHMARK(BM_RealToBitTree);

} // namespace
