// Integer values: machine words in and out, tests, order and arithmetic,
// checked against the edge cases of the integer rules and against the
// oracle table tests/unit/data/hint_ops.txt (Python's integers), with the
// operands also given as NumberLists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kinds/decimal.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "number_texts.h"

using namespace number_texts;

namespace {

// The NumberList of a number text, all of its bits in cells.
Value as_list(const std::string &t) {
  return bits_to_number_list(text_to_bits(make_bytes_from(t.data(), (int64_t)t.size())));
}

// The same number as a short list: its first bit in a cell, then the text
// of the rest.
Value as_split_list(const std::string &t) {
  Value n = atom(t);
  Value rest = number_atom_rest(n);
  // The first bit is 0 only for texts that start with "00"; "0", "5" and "05" all have 1. The atom
  // n is still needed after its rest is taken, so it is released here and not earlier.
  bool first = atom_chars(n)[0] != '0' || t.size() == 1 || t[1] != '0';
  release_value(n);
  return list(first ? "1" : "0", rest);
}

// A real is a nine-byte atom: one leading byte, then the raw bytes of the double. They start at
// offset 1, where a double may not be aligned, so they are copied out. The value is released here,
// so callers must not use it again.
double real_of(Value r) {
  EXPECT_EQ(atom_length_of(r), 9);
  double d;
  memcpy(&d, atom_chars(r) + 1, 8);
  release_value(r);
  return d;
}

} // namespace

// A leading 0 is the minus sign, so -5 is "05". INT64_MIN is the edge case: its magnitude, 2^63,
// does not fit in a signed word.
TEST(Hint, MakeHint) {
  EXPECT_EQ(text_of(make_hint(0)), "0");
  EXPECT_EQ(text_of(make_hint(5)), "5");
  EXPECT_EQ(text_of(make_hint(-5)), "05");
  EXPECT_EQ(text_of(make_hint(INT64_MAX)), "9223372036854775807");
  EXPECT_EQ(text_of(make_hint(INT64_MIN)), "09223372036854775808");
  EXPECT_EQ(text_of(make_hint_unsigned(UINT64_MAX)), "18446744073709551615");
}

// Numbers too large for a word are read modulo 2^64: 2^64 + 5 gives 5, 2^64 - 1 gives -1, and 2^63
// gives INT64_MIN.
TEST(Hint, ReadHint) {
  EXPECT_EQ(read_hint(atom("09223372036854775808")), INT64_MIN);
  EXPECT_EQ(read_hint(atom("9223372036854775808")), INT64_MIN);
  EXPECT_EQ(read_hint(atom("18446744073709551621")), 5);
  EXPECT_EQ(read_hint(atom("18446744073709551615")), -1);
  EXPECT_EQ(read_hint(atom("K")), 0);
  // In list form the first bit is 1 for an integer and the second is the sign, 1 for non-negative.
  // The magnitude follows, lowest bit first, with its top 1 left out. So bits 1, 0 and the end K
  // have magnitude 1 and read as -1.
  EXPECT_EQ(read_hint(list("10", "K")), -1);
  EXPECT_EQ(hint_to_i64(atom("0123")), -123);
  // 2^70 + 3 as a list reads as 3.
  EXPECT_EQ(read_hint(as_list("1180591620717411303427")), 3);
  // Bits 62 and 63 of the word come from the list too: 2^62 + 1, and
  // 2^63 + 2^62 + 1, which reads as the negative word -(2^62 - 1).
  EXPECT_EQ(read_hint(as_list("4611686018427387905")), 4611686018427387905);
  EXPECT_EQ(read_hint(as_list("13835058055282163713")), -4611686018427387903);
  EXPECT_EQ(read_hint(as_list("9223372036854775808")), INT64_MIN);
  Value v = atom("042");
  // read_hint_of leaves v with the caller, hence the release below.
  EXPECT_EQ(read_hint_of(v), -42);
  release_value(v);
}

// Only the start is looked at: a list with first bit 1 passes even when it ends in Z, which
// is_well_formed_number refuses. Texts starting with "00" have first bit 0 and fail.
TEST(Hint, IsHint) {
  for (Value v : {atom("0"), atom("05"), atom("5"), atom("K"), list("1", "Z")})
    EXPECT_TRUE(is_hint(v));
  for (Value v : {atom("00"), atom("007"), list("0", "K"), atom("[a]")})
    EXPECT_FALSE(is_hint(v));
}

// A leading 0 means negative unless it is the whole text, so "0" passes and "07" does not. In a
// list the second bit decides.
TEST(Hint, UnsignedForm) {
  for (Value v : {atom("K"), atom("0"), atom("7"), list("11", "K")})
    EXPECT_TRUE(is_unsigned_number_form(v));
  for (Value v : {atom("07"), atom("00"), list("10", "K"), list("0", "K")})
    EXPECT_FALSE(is_unsigned_number_form(v));
}

// A list with just the first bit is zero. Dividing by zero in either form gives the atom Z, also
// for 0 over 0.
TEST(Hint, ZeroAndDivisionByZero) {
  EXPECT_TRUE(hint_is_zero(atom("0")));
  EXPECT_TRUE(hint_is_zero(atom("K")));
  EXPECT_TRUE(hint_is_zero(list("1", "K")));
  EXPECT_TRUE(hint_is_zero_checked(list("1", "K")));
  EXPECT_FALSE(hint_is_zero(atom("05")));
  EXPECT_EQ(text_of(hint_over(atom("5"), list("1", "K"))), "Z");
  EXPECT_EQ(text_of(hint_cent(atom("5"), list("1", "K"))), "Z");
  EXPECT_EQ(text_of(hint_over(atom("0"), atom("0"))), "Z");
}

// The quotient is rounded down, not towards zero: -7 over 2 is -3.5 and gives -4, while -7 over -2
// is 3.5 and gives 3.
TEST(Hint, Over) {
  const char *cases[][3] = {{"7", "2", "3"},   {"07", "2", "04"}, {"7", "02", "04"},
                            {"07", "02", "3"}, {"6", "03", "02"}, {"0", "05", "0"}};
  for (auto &c : cases) EXPECT_EQ(text_of(hint_over(atom(c[0]), atom(c[1]))), c[2]) << c[0] << " " << c[1];
}

// The result is the distance between the dividend and the rounded-down quotient times the divisor,
// without a sign. For 7 and -3 the quotient is -3, the product 9, and the result 2.
TEST(Hint, Cent) {
  const char *cases[][3] = {{"6", "3", "0"},  {"06", "3", "0"}, {"7", "03", "2"}, {"7", "3", "1"},
                            {"07", "3", "2"}, {"07", "03", "1"}};
  for (auto &c : cases) EXPECT_EQ(text_of(hint_cent(atom(c[0]), atom(c[1]))), c[2]) << c[0] << " " << c[1];
}

// A negative exponent gives 0 here, even for base -1, and 0 to the power 0 is 1.
TEST(Hint, Power) {
  const char *cases[][3] = {{"2", "10", "1024"}, {"02", "3", "08"}, {"02", "2", "4"},
                            {"0", "0", "1"},     {"2", "01", "0"},  {"01", "01", "0"},
                            {"05", "0", "1"},    {"0", "7", "0"},   {"01", "7", "01"}};
  for (auto &c : cases) EXPECT_EQ(text_of(hint_power(atom(c[0]), atom(c[1]))), c[2]) << c[0] << " " << c[1];
  // A list exponent and base.
  EXPECT_EQ(text_of(hint_power(as_list("3"), as_list("4"))), "81");
}

TEST(Hint, Mult) {
  const char *cases[][3] = {{"05", "04", "20"}, {"05", "4", "020"}, {"10", "10", "100"}, {"0", "05", "0"}};
  for (auto &c : cases) EXPECT_EQ(text_of(hint_mult(atom(c[0]), atom(c[1]))), c[2]);
  // The product is an ordinary number atom: it comes apart bit by bit.
  Value p = hint_mult(atom("3"), atom("3"));
  // 9 has the bits 1, 1, 1, 0, 0. Without the first, 1, 1, 0, 0 reads as non-negative with
  // magnitude 100 in binary, which is 4.
  EXPECT_EQ(text_of(number_atom_first_bit(p)), "K");
  EXPECT_EQ(text_of(number_atom_rest(p)), "4");
  EXPECT_EQ(atom_length_of(p), 1);
  release_value(p);
}

TEST(Hint, Order) {
  EXPECT_TRUE(hint_less(atom("010"), atom("09")));
  EXPECT_TRUE(hint_greater_equal(atom("0"), atom("0")));
  EXPECT_FALSE(hint_less(atom("5"), list("11", "K")));
  EXPECT_TRUE(hint_less(list("10", "K"), atom("0")));
}

// Zero must stay "0": a sign in front would make "00", which is no integer. List operands come
// back as text.
TEST(Hint, Negate) {
  EXPECT_EQ(text_of(hint_negate(atom("0"))), "0");
  EXPECT_EQ(text_of(hint_negate(atom("5"))), "05");
  EXPECT_EQ(text_of(hint_negate(atom("05"))), "5");
  EXPECT_EQ(text_of(hint_negate(list("11", "K"))), "01");
  EXPECT_EQ(text_of(hint_negate(list("1", "K"))), "0");
  // K and "0" come back as themselves.
  Value k = atom("K");
  // The call uses up one reference and hands back the same node, so k and r each need their own
  // release.
  Value r = hint_negate(copy_value(k));
  EXPECT_EQ(r, k);
  release_value(r);
  release_value(k);
}

// In text the last digit decides, so "21" is odd and "12" even. The list 11 has no written
// magnitude bits; its implied top 1 is also the lowest bit, so it is odd.
TEST(Hint, Parity) {
  EXPECT_FALSE(hint_is_odd(atom("12")));
  EXPECT_TRUE(hint_is_odd(atom("21")));
  EXPECT_TRUE(hint_is_odd(list("111", "K")));
  EXPECT_FALSE(hint_is_odd(atom("0")));
  EXPECT_TRUE(hint_is_even(atom("0")));
  EXPECT_TRUE(hint_is_even(atom("014")));
  EXPECT_FALSE(hint_is_even(list("11", "K")));
}

// The results all start with "00", the form that is_hint refuses.
TEST(Hint, ToNumb) {
  const char *cases[][2] = {{"0", "00"}, {"1", "001"},  {"2", "004"},  {"3", "005"},
                            {"5", "0017"}, {"05", "0008"}, {"10", "0068"}};
  for (auto &c : cases) EXPECT_EQ(text_of(hint_to_numb(atom(c[0]))), c[1]) << c[0];
  EXPECT_EQ(text_of(hint_to_numb(list("10", "K"))), "000");
  EXPECT_EQ(text_of(hint_to_numb(list("1", "5"))), "0069");
}

// The count covers the first bit, the sign and the magnitude below its top 1: for 5 that is 1 + 1
// + 2. Zero has the first bit alone.
TEST(Hint, BitCount) {
  EXPECT_EQ(number_bit_count(atom("0")), 1);
  EXPECT_EQ(number_bit_count(atom("5")), 4);
  EXPECT_EQ(number_bit_count(list("11", "K")), 2);
  EXPECT_EQ(number_bit_count(list("1", "5")), 5);
}

// The whole list is checked, down to its end, so a bad tail makes it fail. K alone is refused here
// although the arithmetic reads it as 0.
TEST(Hint, WellFormed) {
  EXPECT_TRUE(is_well_formed_number(atom("12")));
  EXPECT_TRUE(is_well_formed_number(list("10", "K")));
  EXPECT_TRUE(is_well_formed_number(list("1", "5")));
  EXPECT_FALSE(is_well_formed_number(list("1", "Z")));
  EXPECT_FALSE(is_well_formed_number(atom("K")));
  Value bad = make_application(
      make_application(make_atom_value("J"), make_atom_value("I")), make_atom_value("K"));
  EXPECT_FALSE(is_well_formed_number(list("1", bad)));
}

TEST(Hint, TextAndMagnitude) {
  EXPECT_EQ(take(hint_text(atom("042"))), "042");
  // After the bits 1 and 0, the tail "5" adds 1, 1, 1, 0. With the implied top 1 the magnitude is
  // 10111 in binary, so this is -23.
  EXPECT_EQ(take(hint_text(list("10", "5"))), "023");
  EXPECT_EQ(text_of(hint_magnitude(atom("042"))), "42");
  EXPECT_EQ(text_of(hint_magnitude(atom("K"))), "K");
  EXPECT_EQ(text_of(hint_magnitude(list("10", "K"))), "1");
  // Digits come lowest first and without the sign, and zero has none.
  EXPECT_EQ(take(hint_magnitude_digits(atom("0120"))), "021");
  EXPECT_EQ(take(hint_magnitude_digits(atom("0"))), "");
  EXPECT_TRUE(hint_is_non_negative(atom("K")));
  EXPECT_TRUE(hint_is_non_negative(atom("0")));
  EXPECT_FALSE(hint_is_non_negative(atom("01")));
  EXPECT_FALSE(hint_is_non_negative(list("10", "K")));
}

TEST(Hint, SignedBits) {
  // "5": R = 10111, without d0: 1011.
  ByteString s = hint_to_signed_bits(atom("5"));
  EXPECT_EQ(s->data[0], 0x0B);
  release_bytes(s);
  // Zero has only d0; once that is dropped, just the leading 1 that marks the length is left.
  s = hint_to_signed_bits(list("1", "K"));
  EXPECT_EQ(s->data[0], 0x01);
  release_bytes(s);
}

// A double holds 53 significant bits, so 2^64 - 1 rounds up to 2^64, and a number of 400 digits
// overflows to infinity.
TEST(Hint, ToDouble) {
  EXPECT_EQ(real_of(hint_to_double(atom("05"))), -5.0);
  EXPECT_EQ(real_of(hint_to_double(atom("18446744073709551615"))), 18446744073709551616.0);
  EXPECT_EQ(real_of(hint_to_double(atom("123456789012345678901234567890"))),
            123456789012345678901234567890.0);
  EXPECT_TRUE(std::isinf(real_of(hint_to_double(atom(std::string(400, '7'))))));
  Value one = hint_to_double(atom("1"));
  EXPECT_EQ(atom_chars(one)[0], ' ');
  release_value(one);
}

TEST(Hint, MalformedTextsReadTheirNumeral) {
  // A digit atom with other bytes reads as the digits before them.
  EXPECT_EQ(text_of(hint_plus(atom("5,"), atom("1"))), "6");
  EXPECT_EQ(text_of(hint_mult(atom("0a"), atom("7"))), "0");
  EXPECT_TRUE(hint_is_zero(atom("0,")));
  EXPECT_EQ(read_hint(atom("12x9")), 12);
  EXPECT_EQ(text_of(hint_negate(atom("3."))), "03");
}

// Each line holds an operation, two operands and the expected result. The negate lines need a
// second operand too, as a filler, because four fields are always read.
TEST(Hint, OracleTable) {
  std::ifstream in(std::string(BREM_TEST_DATA) + "/hint_ops.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string op, a, b, want;
    ls >> op >> a >> b >> want;
    if (op.empty()) continue;
    n++;
    // Every third case also with the operands as NumberLists.
    int forms = (n % 3 == 0 && a.size() < 400 && b.size() < 400) ? 3 : 1;
    for (int form = 0; form < forms; form++) {
      // Builds new operands on each call, because an operation uses up the values it is given and
      // "less" needs them twice.
      auto make = [&](const std::string &t) {
        return form == 0 ? atom(t) : form == 1 ? as_list(t) : as_split_list(t);
      };
      std::string got;
      if (op == "negate") {
        got = text_of(hint_negate(make(a)));
      } else if (op == "less") {
        // K stands for true and H for false, and hint_greater_equal must give the opposite answer
        // on the same operands.
        got.assign(1, hint_less(make(a), make(b)) ? 'K' : 'H');
        bool ge = hint_greater_equal(make(a), make(b));
        EXPECT_EQ(ge, got == "H") << line.substr(0, 200);
      } else {
        Value (*f)(Value, Value) = op == "plus"    ? hint_plus
                                   : op == "dash"  ? hint_dash
                                   : op == "mult"  ? hint_mult
                                   : op == "over"  ? hint_over
                                   : op == "cent"  ? hint_cent
                                   : op == "power" ? hint_power
                                                   : nullptr;
        ASSERT_NE(f, nullptr) << op;
        got = text_of(f(make(a), make(b)));
      }
      EXPECT_EQ(got, want) << "form " << form << ": " << line.substr(0, 300);
    }
  }
  // Keeps an empty or cut-off table from passing unnoticed.
  EXPECT_GT(n, 5000);
}

// The flag picks the rounding: true rounds 7/2 down to 3, false rounds it up to 4. The list is 11,
// so 5.5 becomes 6. A zero divisor gives K here, not Z.
TEST(Hint, DivideMagnitudes) {
  EXPECT_EQ(text_of(hint_divide_magnitudes(true, atom("7"), atom("2"))), "3");
  EXPECT_EQ(text_of(hint_divide_magnitudes(false, atom("7"), atom("2"))), "4");
  EXPECT_EQ(text_of(hint_divide_magnitudes(false, atom("K"), atom("2"))), "0");
  EXPECT_EQ(text_of(hint_divide_magnitudes(true, atom("7"), atom("0"))), "K");
  EXPECT_EQ(text_of(hint_divide_magnitudes(false, list("1", "5"), atom("2"))), "6");
}

// Division identities over many operand shapes around the limb, Karatsuba
// and recursive-division thresholds: a = q b + r with 0 <= r < |b|.
TEST(Hint, DivisionIdentitiesAcrossSizes) {
  // A fixed seed gives the same operands on every run. It must not be 0, since these shifts and
  // xors would then yield 0 for ever.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&]() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  auto numeral = [&](int digits, bool nines) {
    std::string s;
    // The first digit is 1 to 9, because a leading 0 would make the number negative.
    s += (char)('1' + next() % 9);
    for (int i = 1; i < digits; i++)
      s += nines && next() % 4 ? '9' : (char)('0' + next() % 10);
    return s;
  };
  const int sizes[][2] = {{40, 19},     {400, 37},    {1200, 1090}, {2000, 1085},
                          {3000, 1100}, {5000, 1200}, {8000, 2200}, {9000, 4300},
                          {2300, 1150}, {6000, 3000}};
  for (auto &sz : sizes) {
    for (int rep = 0; rep < 3; rep++) {
      // The first round uses random digits, the second a dividend made mostly of nines, the third
      // such a divisor.
      std::string a = numeral(sz[0], rep == 1), b = numeral(sz[1], rep == 2);
      Value q = hint_over(atom(a), atom(b));
      Value r = hint_cent(atom(a), atom(b));
      // r is copied for both checks because the sum below still needs it; that sum then uses up q
      // and r.
      EXPECT_TRUE(hint_less(copy_value(r), atom(b)));
      EXPECT_TRUE(hint_is_non_negative(copy_value(r)));
      Value back = hint_plus(hint_mult(q, atom(b)), r);
      EXPECT_EQ(text_of(back), a) << sz[0] << "/" << sz[1] << " rep " << rep;
    }
  }
}
