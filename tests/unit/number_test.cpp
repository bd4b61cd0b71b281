// Number bits, number texts, NumberLists and the decimal digit helpers,
// checked against the worked values and against the codec oracle table
// (tests/unit/data/codec.txt, written with Python's integers).
#include <gtest/gtest.h>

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

ByteString bytes(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

// Bytes (as a BitString) of a binary numeral written most significant bit
// first.
ByteString bin(const std::string &digits) {
  // Starts empty and lets bits_set lengthen the string. Digit n - 1 - i has the weight 2^i, and
  // zeros are skipped, so leading zeros add no bytes.
  ByteString s = make_bytes("");
  int64_t n = (int64_t)digits.size();
  for (int64_t i = 0; i < n; i++)
    if (digits[n - 1 - i] == '1') bits_set(i, true, s);
  return s;
}

// Borrows the string, unlike hex_of below, so a caller can print the bits and then hand the same
// string on.
std::string to_bin(const ByteString &s) {
  int64_t n = bits_length(s);
  std::string r;
  for (int64_t i = n; i-- > 0;) r += bits_get(i, s) ? '1' : '0';
  return r.empty() ? "0" : r;
}

// Consumes the string and prints its value as one number, highest byte first. High zeros are
// dropped, so this does not show the length of a result; tests that care about it look at length
// themselves.
std::string hex_of(ByteString s) {
  int64_t n = s->length;
  while (n > 0 && s->data[n - 1] == 0) n--;
  std::string r;
  static const char *H = "0123456789abcdef";
  for (int64_t i = n; i-- > 0;) {
    r += H[s->data[i] >> 4];
    r += H[s->data[i] & 15];
  }
  release_bytes(s);
  // A high byte below 16 leaves one leading zero digit, which is cut here. Zero itself, or an
  // empty string, prints as "0".
  size_t z = r.find_first_not_of('0');
  return z == std::string::npos ? "0" : r.substr(z);
}

ByteString from_hex(const std::string &h) {
  // An odd number of digits is rounded up to whole bytes: "201" takes two, 01 and then 02.
  int64_t nb = ((int64_t)h.size() + 1) / 2;
  ByteString s = make_bytes_of_length(nb);
  // The digits are OR-ed in below, so the bytes must start out as zero.
  memset(s->data, 0, (size_t)nb);
  for (size_t i = 0; i < h.size(); i++) {
    char c = h[h.size() - 1 - i];
    // Understands 0-9 and lower-case a-f, the digits that hex_of produces.
    int v = c <= '9' ? c - '0' : c - 'a' + 10;
    // i counts digits from the right, so an even i fills the low half of a byte and an odd i the
    // high half.
    s->data[i / 2] |= (uint8_t)(v << (4 * (i % 2)));
  }
  return s;
}

// The printed structure of a NumberList: "1 1 0 K".
std::string list_bits(Value v) {
  std::string r;
  Value cur = v;
  // A cell is an application whose function part is itself an application holding the bit, K for 1
  // and H for 0, and whose argument is the tail. The walk borrows from v, so v is released after
  // the last atom has been read.
  while (is_app(cur)) {
    r += atom_chars(app_arg(app_fun(cur)))[0] == 'K' ? "1 " : "0 ";
    cur = app_arg(cur);
  }
  r += (const char *)atom_chars(cur);
  release_value(v);
  return r;
}

std::vector<std::vector<std::string>> read_table(const char *name) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(BREM_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<std::string> f;
    std::string w;
    while (ls >> w) f.push_back(w);
    // Blank lines are dropped, but the number of fields is left for the caller to check.
    if (!f.empty()) rows.push_back(f);
  }
  return rows;
}

} // namespace

// ---------------------------------------------------------------- codec

TEST(NumberText, WorkedTableAndBack) {
  // In the bits of a hint, bit 0 is 1, bit 1 is the sign (1 for non-negative), and the magnitude
  // follows from bit 2 upwards. "5" gives 1, 1 and then 1, 0, 1 from the low end, which reads
  // 10111. The highest set bit also marks where the number ends, so zero is just 11.
  struct Case {
    const char *text, *r;
  } cases[] = {
      {"0", "11"},       {"1", "111"},     {"01", "101"},    {"2", "1011"},
      {"5", "10111"},    {"05", "10101"},  {"00", "10"},     {"001", "110"},
      {"000", "100"},    {"002", "1010"},  {"003", "1110"},  {"004", "10010"},
      {"005", "10110"},  {"0000", "1000"}, {"0001", "1100"}, {"0002", "10100"},
      {"00000", "10000"}, {"0010", "101010"},
  };
  for (const Case &c : cases) {
    // to_bin borrows r and bits_to_number_text consumes it, so the order of the two checks
    // matters.
    ByteString r = text_to_bits(make_bytes(c.text));
    EXPECT_EQ(to_bin(r), c.r) << c.text;
    EXPECT_EQ(take(bits_to_number_text(r)), c.text);
  }
}

TEST(NumberText, BitsToTextDropsTrailingZeroBytes) {
  EXPECT_EQ(take(bits_to_number_text(from_hex("2"))), "00");
  EXPECT_EQ(take(bits_to_number_text(from_hex("3"))), "0");
  EXPECT_EQ(take(bits_to_number_text(from_hex("4"))), "000");
  // The two high bytes stay zero, so the end mark has to be looked for below them.
  ByteString padded = make_bytes_of_length(3);
  memset(padded->data, 0, 3);
  padded->data[0] = 0x17; // 10111: "5"
  EXPECT_EQ(take(bits_to_number_text(padded)), "5");
}

TEST(NumberText, BitsToNumber) {
  // The value 1 is an end mark with no data bits under it, which is the empty list K and not a
  // numeral.
  EXPECT_EQ(text_of(bits_to_number(from_hex("1"))), "K");
  EXPECT_EQ(text_of(bits_to_number(from_hex("17"))), "5");
}

TEST(NumberText, NumberToText) {
  EXPECT_EQ(take(number_to_text(make_atom_value("K"))), "K");
  // The first argument of list() holds the bits from the lowest up, and the second is the tail. K
  // as the tail puts the end mark there: a 1 under it makes 11, the text "0".
  EXPECT_EQ(take(number_to_text(list("1", "K"))), "0");
  EXPECT_EQ(take(number_to_text(list("0", "K"))), "00");
  EXPECT_EQ(take(number_to_text(list("10", "K"))), "01");
  // A numeral as the tail supplies all the higher bits. A 1 placed under 10111 gives 101111: flag
  // 1, sign 1, magnitude 1011, which is 11.
  EXPECT_EQ(take(number_to_text(list("1", "5"))), "11");
  EXPECT_EQ(take(number_to_text(list("11", "K"))), "1");
  EXPECT_EQ(take(number_to_text(make_atom_value("0017"))), "0017");
  EXPECT_EQ(take(number_to_text_inner(list("0", "001"))), "0001");
}

TEST(NumberText, MalformedListsEndAsK) {
  // A bad inner cell, or a tail that is neither K nor a number text, ends
  // the list there.
  Value bad_cell = make_application(
      make_application(make_atom_value("J"), make_atom_value("Z")), make_atom_value("K"));
  EXPECT_EQ(take(number_to_text(list("11", bad_cell))), "1");
  Value not_a_cell = make_application(make_atom_value("f"), make_atom_value("K"));
  EXPECT_EQ(take(number_to_text(list("10", not_a_cell))), "01");
  EXPECT_EQ(take(number_to_text(list("1", "Z"))), "0");
  EXPECT_EQ(take(number_to_text(list("1", ""))), "0");
  EXPECT_EQ(take(number_to_text(list("11", "[a]"))), "1");
  // The same rule holds for the raw bits: a 1 and then the end mark make 11, or hex 3.
  EXPECT_EQ(hex_of(number_to_bits(list("1", "Z"))), "3");
}

TEST(NumberText, DigitAtomsWithOtherBytes) {
  // The numeral ends at the first byte that is no digit.
  EXPECT_EQ(take(number_to_text(make_atom_value("5,"))), "5");
  EXPECT_EQ(take(number_to_text(make_atom_value("12x9"))), "12");
  EXPECT_EQ(take(number_to_text(make_atom_value("0,"))), "0");
  EXPECT_EQ(take(number_to_text(make_atom_value("00,"))), "00");
  EXPECT_EQ(take(number_to_text(make_atom_value("0003."))), "0003");
  // The cut applies to a numeral in tail position too, so this list reads like the one with a
  // plain "5".
  EXPECT_EQ(take(number_to_text(list("1", "5."))), "11");
}

TEST(NumberText, NumberList) {
  // Bits are listed from the lowest up, and the end mark has no cell of its own: 1011 gives 1, 1,
  // 0 and then K.
  EXPECT_EQ(list_bits(bits_to_number_list(text_to_bits(make_bytes("2")))), "1 1 0 K");
  EXPECT_EQ(list_bits(bits_to_number_list(from_hex("1"))), "K");
  // Text -> list -> text for a few hundred bits.
  std::string big = "98765432109876543210987654321098765432109876543210987654321";
  Value l = bits_to_number_list(text_to_bits(bytes(big)));
  // Reading the list back needs far more than 64 bits, so this covers carrying the value across
  // machine words.
  EXPECT_EQ(take(number_to_text(l)), big);
}

TEST(NumberText, FirstBitAndRest) {
  EXPECT_EQ(text_of(number_text_first_bit(make_bytes("0"))), "K");
  EXPECT_EQ(text_of(number_text_first_bit(make_bytes("00"))), "H");
  EXPECT_EQ(text_of(number_text_first_bit(make_bytes("05"))), "K");
  // Both "0" and "00" hold a single data bit, so taking it away leaves the empty list K.
  EXPECT_EQ(text_of(number_text_rest(make_bytes("0"))), "K");
  EXPECT_EQ(text_of(number_text_rest(make_bytes("00"))), "K");
  EXPECT_EQ(text_of(number_text_rest(make_bytes("001"))), "0");
  EXPECT_EQ(text_of(number_text_rest(make_bytes("0000"))), "000");
  // Dropping the lowest bit changes the meaning of those above it: 9 is 100111, and 10011 is left,
  // where the old sign bit now marks a hint and the next one is its sign. The magnitude is 100,
  // which is 4.
  EXPECT_EQ(text_of(number_text_rest(make_bytes("9"))), "4");
  // Taking "5" apart: 5 -> K "2", 2 -> K "01", 01 -> K "00", 00 -> H K.
  const char *chain[][3] = {{"5", "K", "2"}, {"2", "K", "01"}, {"01", "K", "00"}, {"00", "H", "K"}};
  for (auto &c : chain) {
    Value n = make_atom_value(c[0]);
    // Both calls borrow n, so one release after them is enough.
    EXPECT_EQ(text_of(number_atom_first_bit(n)), c[1]);
    EXPECT_EQ(text_of(number_atom_rest(n)), c[2]);
    release_value(n);
  }
}

TEST(NumberText, UnitsBitAndMagnitude) {
  // The list mixes the two kinds, as the units bit is defined for hints and numbs alike: "004" is
  // the numb 2 and "002" is 1/2.
  for (const char *t : {"0", "00", "2", "002", "004"})
    EXPECT_FALSE(number_units_bit(make_atom_value(t))) << t;
  for (const char *t : {"1", "01", "3", "001"})
    EXPECT_TRUE(number_units_bit(make_atom_value(t))) << t;
  EXPECT_EQ(number_magnitude_u64(make_atom_value("05")), 5u);
  // This is 2^64 + 5, so the magnitude is cut to its low 64 bits. The sign is ignored, as the line
  // above shows with -5.
  EXPECT_EQ(number_magnitude_u64(make_atom_value("18446744073709551621")), 5u);
  EXPECT_EQ(number_magnitude_u64(make_atom_value("0")), 0u);
  // K, the empty list, has no magnitude and counts as 0.
  EXPECT_EQ(number_magnitude_u64(make_atom_value("K")), 0u);
}

TEST(NumberText, IsNumber) {
  EXPECT_TRUE(is_number(make_atom_value("K")));
  EXPECT_TRUE(is_number(make_atom_value("7")));
  // The tail is not checked: a well-formed first cell is enough, even if its tail is no number. J
  // applied to just one argument is not a cell.
  EXPECT_TRUE(is_number(list("0", "Z")));
  EXPECT_FALSE(is_number(make_atom_value("x")));
  EXPECT_FALSE(is_number(make_application(make_atom_value("J"), make_atom_value("K"))));
}

TEST(NumberText, CodecOracle) {
  auto rows = read_table("codec.txt");
  // Keeps the test from passing on a missing or shortened table.
  ASSERT_GT(rows.size(), 1000u);
  for (auto &f : rows) {
    // Has to be fatal, because the next line binds references to three fields.
    ASSERT_EQ(f.size(), 3u);
    const std::string &op = f[0], &in = f[1], &want = f[2];
    if (op == "bits") {
      // hex_of drops high zeros, so this compares the value and not the length of the string.
      EXPECT_EQ(hex_of(text_to_bits(bytes(in))), want) << in;
    } else if (op == "text") {
      EXPECT_EQ(take(bits_to_number_text(from_hex(in))), want) << in;
    } else if (op == "rest") {
      EXPECT_EQ(text_of(number_text_rest(bytes(in))), want) << in;
    } else if (op == "numb") {
      EXPECT_EQ(text_of(hint_to_numb(atom(in))), want) << in;
    } else if (op == "read") {
      // The result is a machine integer, so it is compared through its decimal form.
      EXPECT_EQ(std::to_string(read_hint(atom(in))), want) << in;
    } else if (op == "count") {
      EXPECT_EQ(std::to_string(number_bit_count(atom(in))), want) << in;
    } else {
      // Makes a misspelt or newly added operation fail instead of being skipped.
      ADD_FAILURE() << "unknown op " << op;
    }
  }
}

TEST(NumberText, ListFormsOfOracleTexts) {
  // Every text of the table, taken apart into a NumberList (all of it, or
  // its first bits followed by the text of the rest), reads back the same.
  auto rows = read_table("codec.txt");
  int done = 0;
  for (auto &f : rows) {
    // Rows of the other operations are passed over, since their first field need not be a number
    // text, and long texts because each bit costs one cell.
    if (f[0] != "bits" || f[1].size() > 300) continue;
    ByteString r = text_to_bits(bytes(f[1]));
    // The conversion consumes its argument, so it gets a reference of its own and r stays valid
    // for the split below.
    EXPECT_EQ(take(number_to_text(bits_to_number_list(share_bytes(r)))), f[1]);
    // Split after two data bits when there are more.
    if (bits_count(r) > 3) {
      // The two lowest bits become the head, lowest first as list() expects.
      std::string head = std::string(bits_data_bit(0, r) ? "1" : "0") + (bits_data_bit(1, r) ? "1" : "0");
      Value rest = number_text_rest(bytes(take(bits_to_number_text(share_bytes(r)))));
      // A second step removes the second bit. With more than three data bits at the start, at
      // least two are left here, so the tail is a numeral and not K.
      Value rest2 = number_atom_rest(rest);
      release_value(rest);
      EXPECT_EQ(take(number_to_text(list(head, rest2))), f[1]);
    }
    release_bytes(r);
    done++;
  }
  // Rows are filtered above, so this confirms that enough of them were really tried.
  EXPECT_GT(done, 500);
}

// ---------------------------------------------------------------- raw bits

TEST(Bits, Predicates) {
  ByteString s = bin("10111");
  EXPECT_TRUE(bits_is_normalised(s));
  EXPECT_TRUE(bits_is_number(s));
  // The count covers the data bits below the end mark, so 10111 has four, and the highest data bit
  // is number 3.
  EXPECT_EQ(bits_count(s), 4);
  EXPECT_TRUE(bits_data_bit(0, s));
  EXPECT_FALSE(bits_data_bit(3, s));
  release_bytes(s);
  ByteString one = from_hex("1");
  // An end mark without data bits is the empty list, which does not count as a number.
  EXPECT_FALSE(bits_is_number(one));
  EXPECT_EQ(bits_count(one), 0);
  release_bytes(one);
  ByteString empty = make_bytes("");
  // A string without any set bit has no end mark, so it cannot be normalised.
  EXPECT_FALSE(bits_is_normalised(empty));
  EXPECT_TRUE(bits_all_zero(empty));
  EXPECT_EQ(bits_length(empty), 0);
  release_bytes(empty);
}

TEST(Bits, ZerosAndTrim) {
  // The argument is a number of bits and the result is rounded up to whole bytes, so 9 bits need
  // two.
  EXPECT_EQ(take(bits_zeros(9)).size(), 2u);
  EXPECT_EQ(take(bits_zeros(8)).size(), 1u);
  EXPECT_EQ(take(bits_zeros(0)).size(), 0u);
  ByteString s = bits_zeros(20);
  bits_set(3, true, s);
  EXPECT_EQ(s->length, 3);
  // Bit 3 lies in the lowest byte, so the two zero bytes above it go. A string of zeros, as below,
  // shrinks to nothing.
  s = bits_trim(s);
  EXPECT_EQ(s->length, 1);
  release_bytes(s);
  ByteString z = bits_trim(bits_zeros(16));
  EXPECT_EQ(z->length, 0);
  release_bytes(z);
}

TEST(Bits, SetCopiesSharedStrings) {
  ByteString a = from_hex("1");
  // Both names now refer to one string. Writing through b must give b a copy of its own, or a
  // would change as well.
  ByteString b = share_bytes(a);
  bits_set(9, true, b);
  EXPECT_EQ(hex_of(share_bytes(a)), "1");
  // hex_of consumes its argument, so it is handed an extra reference and b can be used again.
  EXPECT_EQ(hex_of(share_bytes(b)), "201");
  bits_set(0, false, b);
  EXPECT_EQ(hex_of(share_bytes(b)), "200");
  EXPECT_EQ(hex_of(share_bytes(a)), "1");
  release_bytes(a);
  release_bytes(b);
}

TEST(Bits, DivideSmallKeepsLength) {
  // The low byte comes first, so this is 256. Half of it is 128, which fits in one byte, but the
  // quotient keeps the two bytes of the dividend.
  ByteString s = make_bytes_of_length(2);
  s->data[0] = 0x00;
  s->data[1] = 0x01;
  ByteString q = bits_divide_small(s, 2);
  // Fatal, because the next lines index both bytes.
  ASSERT_EQ(q->length, 2);
  EXPECT_EQ(q->data[0], 0x80);
  EXPECT_EQ(q->data[1], 0x00);
  release_bytes(q);
  ByteString t = bits_divide_small(bin("1111101000"), 10); // 1000 / 10
  EXPECT_EQ(to_bin(t), "1100100");
  release_bytes(t);
  // Dividing by 2^20 drops 20 of the 72 one bits, and the remaining 52 make thirteen f digits.
  EXPECT_EQ(hex_of(bits_divide_small(from_hex("ffffffffffffffffff"), 1 << 20)),
            "fffffffffffff");
}

TEST(Bits, Arithmetic) {
  auto hx = [](ByteString s) { return hex_of(s); };
  EXPECT_EQ(hx(bits_add(from_hex("ff"), from_hex("1"))), "100");
  // The carry out of the low 16 bits runs through all the ones above and past bit 63, so it must
  // cross a word boundary and lengthen the result.
  EXPECT_EQ(hx(bits_add(from_hex("ffffffffffffffffffff"), from_hex("ffff"))),
            "10000000000000000fffe");
  EXPECT_EQ(hx(bits_add_int(from_hex("ff"), 1)), "100");
  // An empty string counts as zero, so this yields the integer itself.
  EXPECT_EQ(hx(bits_add_int(make_bytes(""), 12345)), "3039");
  EXPECT_EQ(hx(bits_times_int(from_hex("123456789abcdef0123"), 1000)),
            "471c71c71c71c6d9c70b8");
  EXPECT_EQ(hx(bits_times_int(from_hex("5"), 0)), "0");
  EXPECT_EQ(hx(bits_shift_up(12, from_hex("abc"))), "abc000");
  ByteString up = bits_shift_up(12, from_hex("abc"));
  // Twelve bits are allowed for with two whole bytes on top of the two of the operand, although
  // the value abc000 would fit in three.
  EXPECT_EQ(up->length, 2 + 2);
  release_bytes(up);
  // The carry leaves the top byte, so the string has to grow.
  EXPECT_EQ(hx(bits_increment(from_hex("ffff"))), "10000");
  EXPECT_EQ(hx(bits_increment(make_bytes(""))), "1");
  EXPECT_EQ(hx(bits_increment(from_hex("12"))), "13");
  ByteString t = from_hex("123456789abcdef0123456789");
  EXPECT_EQ(bits_mod_10(t), 5);
  release_bytes(t);
  // The end mark of the first string gives way to the data of the second: 10111 moved up by two
  // places with 11 below it is 1011111.
  EXPECT_EQ(hx(bits_concat(text_to_bits(make_bytes("1")), text_to_bits(make_bytes("5")))),
            "5f"); // bits 1 1 then 1 1 1 0 under the sentinel
}

// ---------------------------------------------------------------- digits

namespace {
std::string digits_op(ByteString (*f)(ByteString, ByteString), const char *a, const char *b) {
  // The functions consume both strings, so nothing has to be released here.
  return take(f(make_bytes(a), make_bytes(b)));
}
} // namespace

TEST(Digits, ToText) {
  // Digit strings hold the lowest digit first and have no sign: "0210" is 120 with a high zero.
  // Zero may be empty or all zeros, and its text is "0".
  EXPECT_EQ(take(digits_to_text(make_bytes(""))), "0");
  EXPECT_EQ(take(digits_to_text(make_bytes("000"))), "0");
  EXPECT_EQ(take(digits_to_text(make_bytes("0210"))), "120");
  EXPECT_EQ(take(text_to_digits(make_bytes("0"))), "");
  // The sign is dropped, so -5 and 5 give the same digits.
  EXPECT_EQ(take(text_to_digits(make_bytes("05"))), "5");
  EXPECT_EQ(take(text_to_digits(make_bytes("120"))), "021");
}

TEST(Digits, AddSubLengths) {
  EXPECT_EQ(digits_op(digits_add, "9", "1"), "01");
  EXPECT_EQ(digits_op(digits_add, "", ""), "");
  // A sum is as long as the longer operand, with one digit more if the top carries. 5 + 005 is 10,
  // written as "010" in three places.
  EXPECT_EQ(digits_op(digits_add, "5", "500"), "010");
  EXPECT_EQ(digits_op(digits_sub, "1234", "1234"), "0000");
  // 1000 - 1 = 999, and the high zero left by the borrow is kept, as the difference has the length
  // of the first operand.
  EXPECT_EQ(digits_op(digits_sub, "0001", "1"), "9990");
  EXPECT_EQ(take(digits_times_digit(make_bytes("50"), 3)), "51");
  EXPECT_EQ(take(digits_times_digit(make_bytes("99"), 9)), "198");
  EXPECT_EQ(take(digits_times_digit(make_bytes("123"), 0)), "000");
  EXPECT_EQ(take(digits_shift(make_bytes("12"), 2)), "0012");
  // A negative shift drops low digits, turning 321 into 32.
  EXPECT_EQ(take(digits_shift(make_bytes("123"), -1)), "23");
  // When no digit is left the answer is "0" and not the empty string.
  EXPECT_EQ(take(digits_shift(make_bytes("123"), -3)), "0");
}

TEST(Digits, MulLengths) {
  // A product has one digit less than both operands together, plus one for a carry out of the top:
  // 5 * 5 = 25 needs two, while 2 * 3 = 6 needs one.
  EXPECT_EQ(digits_op(digits_mul, "5", "5"), "52");
  EXPECT_EQ(digits_op(digits_mul, "2", "3"), "6");
  EXPECT_EQ(digits_op(digits_mul, "00", "1"), "00");
  // An empty operand is zero and makes the product empty.
  EXPECT_EQ(digits_op(digits_mul, "1", ""), "");
  EXPECT_EQ(digits_op(digits_mul, "10", "10"), "100"); // 1 * 1 with high zeros
  EXPECT_EQ(digits_op(digits_mul, "99", "99"), "1089");
}

TEST(Digits, Divide) {
  // The flag picks the rounding: true rounds down to 3, false rounds up to 4. An exact quotient is
  // the same either way.
  EXPECT_EQ(take(digits_divide(make_bytes("7"), make_bytes("2"), true)), "3");
  EXPECT_EQ(take(digits_divide(make_bytes("7"), make_bytes("2"), false)), "4");
  EXPECT_EQ(take(digits_divide(make_bytes("4"), make_bytes("2"), false)), "2");
  EXPECT_EQ(take(digits_divide(make_bytes("3"), make_bytes("9"), true)), "");
  // 3 / 9 rounds up to 1, but a zero dividend, as in the next line, stays zero and comes back
  // empty.
  EXPECT_EQ(take(digits_divide(make_bytes("3"), make_bytes("9"), false)), "1");
  EXPECT_EQ(take(digits_divide(make_bytes("000"), make_bytes("9"), false)), "");
  EXPECT_EQ(take(digits_divide(make_bytes("9"), make_bytes("1"), false)), "9");
  EXPECT_EQ(take(digits_halve(make_bytes("71"))), "8");
  // 10 mod 3 is 1. The remainder keeps the length of the dividend, so a high zero follows it.
  EXPECT_EQ(digits_op(digits_remainder, "01", "3"), "10");
  EXPECT_EQ(digits_op(digits_remainder, "000", "7"), "000");
}

TEST(Digits, Power) {
  // Both operands are empty, so this is 0^0, which gives 1.
  EXPECT_EQ(digits_op(digits_power, "", ""), "1");
  EXPECT_EQ(digits_op(digits_power, "5", "0"), "1");
  // Exponent 1 returns the base with its high zeros in place.
  EXPECT_EQ(digits_op(digits_power, "500", "1"), "500");
  EXPECT_EQ(digits_op(digits_power, "2", "01"), "4201"); // 2^10
  EXPECT_EQ(digits_op(digits_power, "10", "2"), "100");  // 1 with a high zero, squared
  // The exponent is far too large to count down, so this must not multiply once per unit of it.
  EXPECT_EQ(digits_op(digits_power, "1", "00000000000000000000001"), "1");
}

TEST(Digits, Tests) {
  ByteString e = make_bytes(""), one = make_bytes("1"), h = make_bytes("100");
  EXPECT_TRUE(digits_is_one(one));
  EXPECT_TRUE(digits_is_one(h));
  // High zeros do not stop "100" from being one, but the empty string is zero, which is even and
  // not one.
  EXPECT_FALSE(digits_is_one(e));
  EXPECT_TRUE(digits_is_even(e));
  EXPECT_TRUE(digits_is_zero(e));
  release_bytes(e);
  release_bytes(one);
  release_bytes(h);
  // 5 and 005 have the same value, so the length of the strings must not decide the order.
  ByteString a = make_bytes("5"), b = make_bytes("500");
  EXPECT_FALSE(digits_less(a, b));
  EXPECT_TRUE(digits_less_equal(a, b));
  release_bytes(a);
  release_bytes(b);
}

TEST(HintText, Operations) {
  EXPECT_EQ(take(hint_text_add(make_bytes("5"), make_bytes("05"))), "0");
  EXPECT_EQ(take(hint_text_add(make_bytes("03"), make_bytes("5"))), "2");
  EXPECT_EQ(take(hint_text_add(make_bytes("03"), make_bytes("02"))), "05");
  // Zero has no negative form here: "00" would be the text of a numb.
  EXPECT_EQ(take(hint_text_negate(make_bytes("0"))), "0");
  EXPECT_EQ(take(hint_text_negate(make_bytes("12"))), "012");
  EXPECT_EQ(take(hint_text_negate(make_bytes("012"))), "12");
  EXPECT_EQ(take(hint_text_halve(make_bytes("7"))), "3");
  // Halving cuts towards zero, so -7 gives -3 and not -4. For -1 the result is zero, and the sign
  // goes with it.
  EXPECT_EQ(take(hint_text_halve(make_bytes("07"))), "03");
  EXPECT_EQ(take(hint_text_halve(make_bytes("1"))), "0");
  EXPECT_EQ(take(hint_text_halve(make_bytes("01"))), "0");
  EXPECT_EQ(take(make_hint_text(false, make_bytes("0"))), "0");
  // The flag is true for non-negative, so false puts the "0" sign in front, except before zero.
  EXPECT_EQ(take(make_hint_text(false, make_bytes("42"))), "042");
  EXPECT_EQ(text_of(hint_text_to_value(make_bytes("042"))), "042");
  // Bytes after the start are not looked at, so "0a" and "1x" pass. "00" is refused because it
  // begins a numb, and the empty string because it holds no digit.
  for (const char *t : {"0", "05", "9", "0a", "1x"}) {
    ByteString s = make_bytes(t);
    EXPECT_TRUE(is_hint_text(s)) << t;
    release_bytes(s);
  }
  for (const char *t : {"", "00"}) {
    ByteString s = make_bytes(t);
    EXPECT_FALSE(is_hint_text(s)) << t;
    release_bytes(s);
  }
}

// The digit helpers against limb arithmetic at sizes past the Karatsuba and
// Burnikel-Ziegler thresholds, checked by identities.
TEST(Digits, LargeIdentities) {
  std::string a, b;
  // A xorshift generator needs a nonzero start, as zero would map to itself for ever. The fixed
  // start makes each run use the same digits.
  uint64_t x = 88172645463325252ull;
  auto next = [&]() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 4000; i++) a += (char)('0' + next() % 10);
  for (int i = 0; i < 1500; i++) b += (char)('0' + next() % 10);
  // The last character is the highest digit, so the divisor really has 1500 digits.
  b.back() = '7';
  // q b + r = a, r < b.
  ByteString q = digits_divide(bytes(a), bytes(b), true);
  ByteString r = digits_remainder(bytes(a), bytes(b));
  // The remainder is padded to the length of the dividend, not of the divisor.
  EXPECT_EQ(r->length, (int64_t)a.size());
  ByteString bb = bytes(b);
  EXPECT_TRUE(digits_less(r, bb));
  // The product and the sum consume q and r, while bb goes in as an extra reference because it is
  // released below.
  ByteString back = digits_add(digits_mul(q, share_bytes(bb)), r);
  // Both sides pass through the text form, since q b + r can carry more high zeros than a.
  EXPECT_EQ(take(digits_to_text(back)), take(digits_to_text(bytes(a))));
  release_bytes(bb);
}
