// Binary numbers: sums, differences, products, remainders, negation, order,
// power and the truncated double, checked against the worked values and
// against the oracle table tests/unit/data/numb_ops.txt (written with
// Python's fractions); the DyadicBits operations; the debug-log line of
// every sum and difference.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/number.h"
#include "kinds/real.h"
#include "debug_log_usable.h"
#include "number_texts.h"

using namespace number_texts;

namespace {

ByteString bytes_of(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

// The caller owns the value. The numb operations below take over their operands, so the tests
// build a fresh one for each call.
Value num(const std::string &s) { return atom_of_bytes(bytes_of(s)); }

// The NumberList form of a number text.
Value list_of(const std::string &s) { return bits_to_number_list(text_to_bits(bytes_of(s))); }

// Comparing bit patterns instead of doubles lets a NaN result be checked, since a NaN never
// compares equal to itself. The pattern also tells 0.0 from -0.0.
uint64_t pattern_of(Value real) {
  double d = real_value(real);
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

// Sixteen digits with leading zeros, so that 1 prints as 0000000000000001 and equal patterns give
// equal strings.
std::string hex(uint64_t b) {
  char buf[32];
  snprintf(buf, sizeof buf, "%016llx", (unsigned long long)b);
  return buf;
}

std::string kh(bool b) { return b ? "K" : "H"; }

// Runs op on a and b (either form) and renders the answer as the table does.
std::string run(const std::string &op, Value a, Value b) {
  // The two-operand operations consume both a and b, so these branches return without releasing
  // anything.
  if (op == "plus") return text_of(numb_plus(a, b));
  if (op == "dash") return text_of(numb_dash(a, b));
  if (op == "mult") return text_of(numb_mult(a, b));
  if (op == "cent") return text_of(numb_cent(a, b));
  if (op == "less") return kh(numb_less(a, b));
  // From here on a alone is used, so a second operand that was passed anyway must be released
  // here. b is null for rows that have none.
  if (b) release_value(b);
  if (op == "wave") return text_of(numb_wave(a));
  if (op == "nonneg") return kh(numb_is_non_negative(a));
  if (op == "units") return kh(numb_units_bit(a));
  if (op == "double") return hex(pattern_of(numb_to_double(a)));
  // An unknown operation name has consumed nothing yet. The "?" answer then shows up as a mismatch
  // in the caller's comparison instead of passing unseen.
  release_value(a);
  return "?" + op;
}

// A "-" in the second column stands for no operand and becomes a null pointer, which run() tests
// before it releases b.
std::string run_texts(const std::string &op, const std::string &a, const std::string &b) {
  return run(op, num(a), b == "-" ? nullptr : num(b));
}

struct Row {
  std::string op, a, b, want;
};

// The check on the stream is an EXPECT because the fatal ASSERT macros cannot be used in a
// function that returns a value. A missing file therefore yields an empty vector, and the callers
// must check how many rows they got.
std::vector<Row> read_table(const char *name) {
  std::ifstream in(std::string(BREM_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    Row r;
    // The fields are split at white space, so a line with fewer than four leaves the last strings
    // of its row empty.
    f >> r.op >> r.a >> r.b >> r.want;
    rows.push_back(r);
  }
  return rows;
}

// The bytes appended to the debug log while f runs.
template <class F> std::string logged_by(F f) {
  struct stat st;
  // A log that does not exist yet counts as empty, so everything written during f is returned.
  off_t before = stat("/tmp/both.bug", &st) == 0 ? st.st_size : 0;
  f();
  // The file is opened after f has run and read at once, so f has to get its lines into the file
  // before it returns. If nothing was appended, the result is the empty string.
  std::ifstream in("/tmp/both.bug", std::ios::binary);
  in.seekg(before);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(NumbOracle, TableOfRandomOperands) {
  std::vector<Row> rows = read_table("numb_ops.txt");
  // Without this bound a missing or cut-off table would pass, as the loop would have nothing to
  // compare.
  ASSERT_GT(rows.size(), 1000u);
  int failures = 0;
  for (const Row &r : rows) {
    std::string got = run_texts(r.op, r.a, r.b);
    // The counter goes up at each mismatch, but just the first ten are printed, so a broken
    // operation does not flood the output. The total is checked after the loop.
    if (got != r.want && ++failures <= 10)
      ADD_FAILURE() << r.op << " " << r.a.substr(0, 60) << " " << r.b.substr(0, 60)
                    << "\n want " << r.want.substr(0, 80) << "\n  got " << got.substr(0, 80);
  }
  EXPECT_EQ(failures, 0);
}

TEST(NumbOracle, NumberListOperandsGiveTheSameAnswers) {
  std::vector<Row> rows = read_table("numb_ops.txt");
  int failures = 0, tried = 0;
  // Taking each fifth row keeps the run short, because a NumberList needs one cell per bit.
  for (size_t i = 0; i < rows.size(); i += 5) {
    const Row &r = rows[i];
    if (r.a.size() > 300 || r.b.size() > 300) continue;
    tried++;
    // A missing operand must stay null here too, since "-" is not a number text that list_of could
    // convert.
    Value b = r.b == "-" ? nullptr : list_of(r.b);
    std::string got = run(r.op, list_of(r.a), b);
    if (got != r.want && ++failures <= 10)
      ADD_FAILURE() << r.op << " " << r.a << " " << r.b << " want " << r.want << " got " << got;
  }
  // Guards against a table so short, or so full of long texts, that hardly any row was tried.
  EXPECT_GT(tried, 200);
  EXPECT_EQ(failures, 0);
}

// ------------------------------------------------------------ worked values

TEST(Numb, WorkedSumsAndDifferences) {
  // In the bits of a numb text, bit 0 is 0, bit 1 is the sign (1 for non-negative), and the bits
  // above stand for 2^0, 2^-1, 2^1, 2^-2, 2^2 and so on. "0021" has the bits 1010110: read from
  // the low end, 0, then sign 1, then 2^0, 2^1 and 2^2 set, which makes 7.
  struct Case {
    const char *op, *a, *b, *want;
  } cases[] = {
      {"plus", "001", "001", "004"},   // 1 + 1 = 2
      {"plus", "002", "002", "001"},   // 1/2 + 1/2 = 1
      {"dash", "005", "0000", "007"},  // 3 - (-1/2) = 7/2
      {"dash", "005", "005", "00"},    // 3 - 3 = 0
      {"plus", "0021", "00010", "00"}, // 7 + (-7)
      {"plus", "003", "0001", "00"},   // 3/2 + (-3/2)
      {"plus", "00", "00", "00"},
      {"dash", "00", "001", "000"},    // 0 - 1 = -1
      {"plus", "000", "004", "001"},   // -1 + 2 = 1
      {"dash", "0002", "0002", "00"},
      {"wave", "00", "-", "00"},
      {"wave", "003", "-", "0001"},
      {"wave", "0000", "-", "002"},
      {"mult", "0021", "005", "00273"}, // 7 * 3 = 21
      {"mult", "005", "0021", "00273"},
      {"mult", "0021", "00", "00"},
      {"mult", "00", "0002", "00"},
      {"mult", "003", "0001", "000001"}, // 3/2 * -3/2 = -9/4
      {"mult", "0002", "0002", "0065"},  // -3 * -3 = 9
  };
  for (const Case &c : cases)
    EXPECT_EQ(run_texts(c.op, c.a, c.b), c.want) << c.op << " " << c.a << " " << c.b;
}

TEST(Numb, WorkedOrder) {
  // The order cannot be read off the numerals, because whole and fractional places alternate:
  // "002" is 1/2 and so lies below "001", which is 1.
  struct Case {
    const char *a, *b;
    bool less;
  } cases[] = {
      {"000", "002", true},        // -1 < 1/2
      {"001", "004", true},        // 1 < 2
      {"004", "001", false},       // 2 > 1
      {"005", "005", false},       // equal
      {"001024", "004096", true},  // 32 < 64
      {"004096", "001024", false}, // 64 > 32
      {"0002", "000", true},       // -3 < -1
      {"000", "0002", false},
      {"00", "00", false},
      {"0000", "00", true},        // -1/2 < 0
      {"00", "002", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(numb_less(num(c.a), num(c.b)), c.less) << c.a << " " << c.b;
}

TEST(Numb, WorkedRemainders) {
  // With r = |a| mod |b|, equal signs give r and different signs give |b| - r, so the answer is
  // not negative in either case. For 7 and -3, r is 1 and the answer is 3 - 1 = 2. An r of 0 stays
  // 0 and does not become |b|, and a zero divisor gives "Z".
  struct Case {
    const char *a, *b, *want;
  } cases[] = {
      {"0021", "005", "001"},   // 7 cent 3 = 1
      {"00010", "005", "004"},  // -7 cent 3 = 2
      {"0021", "0002", "004"},  // 7 cent -3 = 2
      {"00010", "0002", "001"}, // -7 cent -3 = 1
      {"003", "001", "002"},    // 1.5 cent 1 = 0.5
      {"00", "005", "00"},
      {"0002", "005", "00"},    // -3 cent 3 = 0
      {"0021", "00", "Z"},
      {"00", "00", "Z"},
      {"000", "00", "Z"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text_of(numb_cent(num(c.a), num(c.b))), c.want) << c.a << " " << c.b;
}

TEST(Numb, LargeQuotientRemainderIsQuick) {
  // 2^100000 cent 3: 2^100000 = (3 - 1)^100000 = 1 mod 3. Repeated
  // subtraction would take about 2^100000 / 3 steps.
  Value big = numb_power_of_two(100000);
  EXPECT_EQ(text_of(numb_cent(big, num("005"))), "001");
  // -2^100000 cent 3 = 3 - 1 = 2; 2^-20000 cent 2^-20001 = 0.
  Value neg = numb_wave(numb_power_of_two(100000));
  EXPECT_EQ(text_of(numb_cent(neg, num("005"))), "004");
  // Both operands lie far below 1 here, and the first is exactly twice the second, so nothing
  // remains.
  EXPECT_EQ(text_of(numb_cent(numb_power_of_two(-20000), numb_power_of_two(-20001))), "00");
}

// A random decimal numeral of n digits (no leading zero), negative when
// asked, as a hint text.
std::string random_numeral(uint64_t &seed, int n, bool negative) {
  // A leading "0" is the minus sign of a hint text, so "05" is -5.
  std::string s = negative ? "0" : "";
  for (int i = 0; i < n; i++) {
    // The product wraps modulo 2^64, which is well defined for unsigned integers. The seed is a
    // reference, so successive calls continue one sequence and each run of the test sees the same
    // operands.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The digit comes from the upper bits, because the low bits of a generator modulo 2^64 repeat
    // after short periods.
    int d = (int)((seed >> 33) % 10);
    // A zero in first place would be read as a sign, so it is replaced by 1.
    if (i == 0 && d == 0) d = 1;
    s += (char)('0' + d);
  }
  return s;
}

TEST(Numb, IntegersAgreeWithHintArithmetic) {
  // Integers computed as numbs and as decimal hints (a separate engine)
  // give the same values, up to lengths where products use Karatsuba and
  // remainders the recursive division.
  uint64_t seed = 12345;
  // Digit counts of a and b. The last pair is nearly equal in length, which makes a short quotient
  // of about ten digits over a long divisor.
  const int sizes[][2] = {{5, 3}, {19, 19}, {40, 20}, {400, 30}, {1500, 700},
                          {5000, 1300}, {9000, 4000}, {3000, 2990}};
  for (auto sz : sizes) {
    for (int k = 0; k < 4; k++) {
      // Bit 0 of k makes a negative and bit 1 makes b negative, so the four rounds cover the four
      // sign combinations.
      std::string a = random_numeral(seed, sz[0], k & 1), b = random_numeral(seed, sz[1], k & 2);
      auto as_numb = [](const std::string &t) { return hint_to_numb(num(t)); };
      // The hint result is converted to a numb before the texts are compared, since the two kinds
      // write the same integer differently: 7 is "7" as a hint and "0021" as a numb.
      EXPECT_EQ(text_of(numb_cent(as_numb(a), as_numb(b))), text_of(hint_to_numb(hint_cent(num(a), num(b)))))
          << sz[0] << " " << sz[1] << " " << k;
      EXPECT_EQ(text_of(numb_mult(as_numb(a), as_numb(b))), text_of(hint_to_numb(hint_mult(num(a), num(b)))));
      EXPECT_EQ(text_of(numb_dash(as_numb(a), as_numb(b))), text_of(hint_to_numb(hint_dash(num(a), num(b)))));
      EXPECT_EQ(numb_less(as_numb(a), as_numb(b)), hint_less(num(a), num(b)));
    }
  }
}

TEST(Numb, UnitsBitAndSign) {
  // The test looks at the 2^0 place of the magnitude. So -1 and 3/2 have it, while 2, 1/2 and 0 do
  // not.
  for (const char *t : {"001", "000", "003"}) EXPECT_TRUE(numb_units_bit(num(t))) << t;
  for (const char *t : {"004", "002", "00"}) EXPECT_FALSE(numb_units_bit(num(t))) << t;
  EXPECT_TRUE(numb_is_non_negative(num("00")));
  EXPECT_TRUE(numb_is_non_negative(num("002")));
  EXPECT_FALSE(numb_is_non_negative(num("0000")));
}

TEST(Numb, TruncatedDoubles) {
  // Results are compared as patterns because several of the cases below expect a NaN.
  auto dbl = [](Value v) { return pattern_of(numb_to_double(v)); };
  auto bits = [](double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
  };
  EXPECT_EQ(dbl(num("00")), bits(0.0));
  EXPECT_EQ(dbl(num("0002")), bits(-3.0));
  EXPECT_EQ(dbl(numb_power_of_two(1023)), bits(0x1p1023));
  // 2^1024 is one power beyond the largest exponent of a double. Overflow answers this NaN pattern
  // and not an infinity, and the negative case gives the same pattern without a sign bit.
  EXPECT_EQ(dbl(numb_power_of_two(1024)), 0x7FF9000000000000ull);
  EXPECT_EQ(dbl(numb_wave(numb_power_of_two(1024))), 0x7FF9000000000000ull);
  EXPECT_EQ(dbl(numb_power_of_two(-1074)), 1u); // the smallest subnormal
  // Half the smallest subnormal would truncate to zero, but a nonzero value too small for a double
  // is answered with the NaN pattern as well.
  EXPECT_EQ(dbl(numb_power_of_two(-1075)), 0x7FF9000000000000ull);
  EXPECT_EQ(dbl(numb_power_of_two(-1022)), bits(0x1p-1022));
  // 1 + 2^-53 truncates to 1.0.
  Value v = numb_plus(num("001"), numb_power_of_two(-53));
  // Rounding to nearest would give 1.0 here too. The next case separates the two: 2^53 + 3 lies
  // halfway between 2^53 + 2 and 2^53 + 4, and a tie to even would pick the larger.
  EXPECT_EQ(dbl(v), bits(1.0));
  // 2^53 + 3 truncates to 2^53 + 2.
  EXPECT_EQ(dbl(hint_to_numb(num("9007199254740995"))), bits(9007199254740994.0));
  EXPECT_EQ(dbl(num("0000")), bits(-0.5));
}

TEST(Numb, ScaledValues) {
  // The arguments are a negative flag, a magnitude m and an exponent e, for m * 2^e. A zero
  // magnitude gives plain zero whatever the flag and the exponent say, as there is no negative
  // zero.
  EXPECT_EQ(text_of(numb_from_scaled(false, 0, 5)), "00");
  EXPECT_EQ(text_of(numb_from_scaled(true, 0, 5)), "00");
  EXPECT_EQ(text_of(numb_from_scaled(false, 3, -1)), "003");
  EXPECT_EQ(text_of(numb_from_scaled(true, 1, -3)), "00000000"); // -1/8
  EXPECT_EQ(text_of(numb_from_scaled(false, 1, -3)), "0032");    // 1/8
  EXPECT_EQ(text_of(numb_from_scaled(false, 12, 0)), "0080");
  EXPECT_EQ(text_of(numb_power_of_two(100)), text_of(hint_to_numb(num("1267650600228229401496703205376"))));
}

TEST(Numb, Power) {
  // The exponents are hint texts, so "03" is -3. A negative exponent is answered for base 2, where
  // the result is a single binary place, but gives "Z" for base 3.
  struct Case {
    const char *a, *e, *want;
  } cases[] = {
      {"004", "10", "001048576"},   // 2^10 = 1024
      {"004", "03", "0032"},        // 2^-3 = 1/8
      {"004", "0", "001"},
      {"005", "5", "0021765"},      // 3^5 = 243
      {"0001", "3", "00022"},       // (-3/2)^3 = -27/8
      {"003", "4", "00145"},        // (3/2)^4 = 81/16
      {"00", "0", "001"},           // 0^0 = 1
      {"00", "7", "00"},
      {"000", "7", "000"},          // (-1)^7
      {"000", "8", "001"},
      {"005", "01", "Z"},           // negative exponent
      {"005", "002", "Z"},          // not an integer
  };
  for (const Case &c : cases)
    EXPECT_EQ(text_of(numb_power(num(c.a), num(c.e))), c.want) << c.a << " ^ " << c.e;
  // (-1)^(2^70 + 1) = -1, far beyond a machine word.
  EXPECT_EQ(text_of(numb_power(num("000"), num("1180591620717411303425"))), "000");
  // Two to more than 60 bits is refused; any other base takes the long road.
  EXPECT_EQ(text_of(numb_power(num("004"), num("1152921504606846976"))), "Z"); // 2^60
  // 7^20 against the product by multiplication.
  Value p = num("0021");
  // p starts at 7 already, so nineteen multiplications make 7^20.
  for (int i = 1; i < 20; i++) p = numb_mult(p, num("0021"));
  EXPECT_EQ(text_of(numb_power(num("0021"), num("20"))), text_of(p));
  // A chain-of-cells two takes the square-and-multiply road: same value.
  EXPECT_EQ(text_of(numb_power(list_of("004"), num("9"))), text_of(numb_power(num("004"), num("9"))));
}

TEST(Numb, DebugLogLinePerSumAndDifference) {
  // The cases below read the log file back, so they mean nothing where it cannot be used.
  SKIP_UNLESS_DEBUG_LOG_USABLE();
  // plus of 1 and -1: "jjaa" "1" "0".
  EXPECT_NE(logged_by([] { release_value(numb_plus(num("001"), num("000"))); }).find("jjaa10\n"),
            std::string::npos);
  // dash of 3 and 5: the second summand is -5.
  EXPECT_NE(logged_by([] { release_value(numb_dash(num("005"), num("0017"))); }).find("jjaa10\n"),
            std::string::npos);
  // The two digits are the signs of the summands, 1 for non-negative. Here -1/2 gives 0 and the
  // negated second operand, +1/2, gives 1.
  EXPECT_NE(logged_by([] { release_value(numb_dash(num("0000"), num("0000"))); }).find("jjaa01\n"),
            std::string::npos);
  EXPECT_NE(logged_by([] { release_value(numb_plus(num("00"), num("00"))); }).find("jjaa11\n"),
            std::string::npos);
  // 0 - 0: the negation of zero is zero, non-negative.
  EXPECT_NE(logged_by([] { release_value(numb_dash(num("000"), num("00"))); }).find("jjaa01\n"),
            std::string::npos);
  // Adding in the DyadicBits form directly writes the same line as the numb operations do.
  std::string d = logged_by([] {
    release_bytes(dyadic_add(numb_to_dyadic(num("0000")), numb_to_dyadic(num("001"))));
  });
  EXPECT_NE(d.find("jjaa01\n"), std::string::npos);
}

// ------------------------------------------------------------ DyadicBits

std::string hexbytes(ByteString s) {
  std::string r;
  char buf[4];
  // Bytes are printed in storage order, lowest first, and high zero bytes are kept. The string is
  // consumed.
  for (int64_t i = 0; i < s->length; i++) {
    snprintf(buf, sizeof buf, "%02x", s->data[i]);
    r += buf;
  }
  release_bytes(s);
  return r;
}

ByteString dy(const char *text) { return numb_to_dyadic(num(text)); }

std::string numb_of(ByteString n) { return text_of(dyadic_to_numb(n)); }

TEST(Dyadic, WorkedStrings) {
  // DyadicBits are the bits of the numb text without their lowest one: bit 0 is the non-negative
  // flag, followed by the places 2^0, 2^-1, 2^1. "004" has the bits 10010, which become 1001, or
  // 09. Zero is the flag alone.
  EXPECT_EQ(hexbytes(dy("00")), "01");
  EXPECT_EQ(hexbytes(dy("001")), "03");
  EXPECT_EQ(hexbytes(dy("000")), "02");
  EXPECT_EQ(hexbytes(dy("004")), "09");
  EXPECT_EQ(hexbytes(dy("002")), "05");
  EXPECT_EQ(numb_of(make_bytes_from("\x09", 1)), "004");
  EXPECT_EQ(numb_of(make_bytes_from("\x01\x00\x00", 3)), "00"); // high zero bytes
  // 2^e by one term: bit 2e + 1, or -2e for e < 0.
  ByteString one = make_bytes_from("\x01", 1);
  // bits_set takes the string by reference and may put another one in its place, so it needs a
  // named variable.
  bits_set(2 * 3 + 1, true, one);
  EXPECT_EQ(numb_of(one), "0064"); // 8
  ByteString eighth = make_bytes_from("\x01", 1);
  bits_set(6, true, eighth);
  EXPECT_EQ(numb_of(eighth), "0032");
}

TEST(Dyadic, PositionsAndOrder) {
  ByteString n = dy("0021"); // 7: positions 0, 1, 2
  EXPECT_TRUE(dyadic_has(0, n));
  EXPECT_TRUE(dyadic_has(2, n));
  EXPECT_FALSE(dyadic_has(3, n));
  EXPECT_FALSE(dyadic_has(-1, n));
  // A position far past the stored bytes reads as not set.
  EXPECT_FALSE(dyadic_has(1000000, n));
  EXPECT_EQ(dyadic_top_position(n), 2);
  release_bytes(n);
  ByteString h = dy("002");
  // The top position is the exponent of the largest term, so it is negative for a value below 1.
  EXPECT_EQ(dyadic_top_position(h), -1);
  EXPECT_TRUE(dyadic_has(-1, h));
  release_bytes(h);
  ByteString z = dy("00"), m = dy("000");
  EXPECT_TRUE(dyadic_is_zero(z));
  EXPECT_FALSE(dyadic_is_zero(m));
  EXPECT_TRUE(dyadic_is_zero_checked(z));
  ByteString a = dy("005"), b = dy("0021");
  EXPECT_TRUE(dyadic_less(a, b));
  EXPECT_FALSE(dyadic_less(b, a));
  EXPECT_TRUE(dyadic_less_equal(a, a));
  EXPECT_FALSE(dyadic_less(a, a));
  EXPECT_TRUE(dyadic_less(z, m)); // magnitudes: 0 < |-1|
  release_bytes(a);
  release_bytes(b);
  release_bytes(z);
  release_bytes(m);
}

TEST(Dyadic, MagnitudeAndSignedArithmetic) {
  EXPECT_EQ(numb_of(dyadic_add_magnitudes(dy("005"), dy("002"))), "007");   // 3 + 1/2
  EXPECT_EQ(numb_of(dyadic_sub_magnitudes(dy("005"), dy("002"))), "006");   // 3 - 1/2
  EXPECT_EQ(numb_of(dyadic_sub_magnitudes(dy("005"), dy("005"))), "00");
  EXPECT_EQ(numb_of(dyadic_mul_magnitudes(dy("0021"), dy("005"))), "00273");
  EXPECT_EQ(numb_of(dyadic_mul_magnitudes(dy("0021"), dy("00"))), "00");
  // The flag says whether the signs are equal: true gives the remainder 1 itself, false its
  // complement 3 - 1 = 2.
  EXPECT_EQ(numb_of(dyadic_mod_magnitudes(true, dy("0021"), dy("005"))), "001");
  EXPECT_EQ(numb_of(dyadic_mod_magnitudes(false, dy("0021"), dy("005"))), "004");
  EXPECT_EQ(numb_of(dyadic_mod_magnitudes(false, dy("0017"), dy("005"))), "001"); // 5: r 2, 3 - 2
  EXPECT_EQ(numb_of(dyadic_mod_magnitudes(false, dy("004"), dy("004"))), "00");
  EXPECT_EQ(numb_of(dyadic_shift(dy("005"), 2)), "0080"); // 3 * 4
  EXPECT_EQ(numb_of(dyadic_shift(dy("0002"), -1)), "003"); // |-3| / 2
  EXPECT_EQ(numb_of(dyadic_shift(dy("00"), 5)), "00");
  EXPECT_EQ(numb_of(dyadic_negate(dy("00"))), "00");
  EXPECT_EQ(numb_of(dyadic_negate(dy("005"))), "0002");
  // The flag is true for non-negative. Zero keeps its one form even when a negative sign is asked
  // for.
  EXPECT_EQ(numb_of(dyadic_with_sign(false, dy("005"))), "0002");
  EXPECT_EQ(numb_of(dyadic_with_sign(false, dy("00"))), "00");
  EXPECT_EQ(numb_of(dyadic_with_sign(true, dy("0002"))), "005");
  EXPECT_EQ(numb_of(dyadic_add(dy("005"), dy("0002"))), "00");
  EXPECT_EQ(numb_of(dyadic_mul(dy("0002"), dy("0002"))), "0065");
  // -7 and 3 differ in sign, so the remainder 1 of the magnitudes turns into 3 - 1 = 2.
  EXPECT_EQ(numb_of(dyadic_mod_signed(dy("00010"), dy("005"))), "004");
  EXPECT_EQ(numb_of(dyadic_mod_signed(dy("003"), dy("001"))), "002");
}

TEST(Numb, KindTest) {
  // One numb and one hint in each form. The test just borrows its argument, so the four values are
  // released at the end.
  Value a = num("00"), b = num("0"), c = list_of("001"), d = list_of("5");
  EXPECT_TRUE(is_numb_of(a));
  EXPECT_FALSE(is_numb_of(b));
  EXPECT_TRUE(is_numb_of(c));
  EXPECT_FALSE(is_numb_of(d));
  release_value(a);
  release_value(b);
  release_value(c);
  release_value(d);
}

} // namespace
