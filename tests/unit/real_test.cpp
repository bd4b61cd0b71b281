// Reals and C addresses: the real atom, "%e" texts, promotion, the exact
// conversion to numb (against tests/unit/data/numb_real.txt, written with
// Python's float and fractions), the RealBitTree and value_to_address.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/real.h"
#include "kinds/trees.h"
#include "kinds/zits.h"
#include "number_texts.h"

using namespace number_texts;

namespace {

// Copies the bytes, since comparing doubles cannot tell 0.0 from -0.0 and a NaN is unequal even to
// itself.
uint64_t bits_of(double d) {
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

double double_of(uint64_t b) {
  double d;
  memcpy(&d, &b, 8);
  return d;
}

uint64_t pattern_of(Value real) { return bits_of(real_value(real)); }

// One line of the data file: the operation, its input and the expected output, kept as text until
// the operation says how to read the input.
struct Row {
  std::string op, a, want;
};

// Fields are split at white space, so none can contain a blank. A file that cannot be opened gives
// a failed expectation and no rows, which is why the callers also check how many rows they used.
std::vector<Row> read_table(const char *name) {
  std::ifstream in(std::string(BREM_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    Row r;
    f >> r.op >> r.a >> r.want;
    rows.push_back(r);
  }
  return rows;
}

TEST(Real, AtomBytes) {
  Value r = make_real(1.5);
  ASSERT_TRUE(is_atom(r));
  // A space marks the atom as a real, and the double follows with its lowest byte first: 1.5 is
  // 0x3FF8000000000000, so F8 3F comes last. The length is 9 although the bytes contain NULs, so
  // it cannot be found by searching for a terminator.
  const uint8_t want[9] = {' ', 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  EXPECT_EQ(memcmp(atom_chars(r), want, 9), 0);
  EXPECT_EQ(atom_length_of(r), 9);
  release_value(r);
}

TEST(Real, ValuesComeBackBitForBit) {
  // The patterns cover both zeros, both infinities, NaNs with payloads, subnormal and normal
  // values. 0xFFF4000000000ABC has its quiet bit clear, so arithmetic on the way through could
  // change it.
  for (uint64_t b : {0x0000000000000000ull, 0x8000000000000000ull, 0x7FF0000000000000ull,
                     0xFFF0000000000000ull, 0x7FF8000000000001ull, 0xFFF4000000000ABCull,
                     0x0000000000000001ull, 0x3FF0000000000000ull, 0x0010000000000000ull})
    EXPECT_EQ(pattern_of(make_real(double_of(b))), b);
}

TEST(Real, Texts) {
  EXPECT_EQ(take(real_to_text(make_real(1.5))), "1.500000e+00");
  EXPECT_EQ(take(real_to_text(make_real(1e100))), "1.000000e+100");
  EXPECT_EQ(take(real_to_text(make_real(-0.0))), "-0.000000e+00");
  EXPECT_EQ(text_of(real_to_zits(make_real(0.0))), "[0.000000e+00]");
  EXPECT_EQ(text_of(real_to_zits(make_real(-2.5e-300))), "[-2.500000e-300]");
  Value z = real_to_zits(make_real(3.0));
  // "3.000000e+00" has 12 characters, and the two brackets make 14.
  EXPECT_EQ(atom_length_of(z), 14);
  release_value(z);
}

TEST(Real, OracleTable) {
  std::vector<Row> rows = read_table("numb_real.txt");
  // Keeps a missing or cut-off table from passing with nothing compared.
  ASSERT_GT(rows.size(), 1000u);
  int failures = 0;
  // For "tonumb" and "text" the input is a bit pattern in hex; for "hint" it is the atom's own
  // text and the result is compared as 16 hex digits. An unknown operation leaves got empty, which
  // counts as a failure unless the row expects an empty text.
  for (const Row &r : rows) {
    std::string got;
    if (r.op == "tonumb") {
      got = text_of(real_to_numb(make_real(double_of(std::stoull(r.a, nullptr, 16)))));
    } else if (r.op == "text") {
      got = take(real_to_text(make_real(double_of(std::stoull(r.a, nullptr, 16)))));
    } else if (r.op == "hint") {
      char buf[32];
      snprintf(buf, sizeof buf, "%016llx", (unsigned long long)pattern_of(to_real(atom(r.a))));
      got = buf;
    }
    // The count goes up only on a mismatch. The first ten are printed, but all are counted for the
    // check at the end.
    if (got != r.want && ++failures <= 10)
      ADD_FAILURE() << r.op << " " << r.a.substr(0, 60) << " want " << r.want.substr(0, 80)
                    << " got " << got.substr(0, 80);
  }
  EXPECT_EQ(failures, 0);
}

TEST(Real, NumbRoundTripIsExact) {
  // Every finite non-zero double survives real -> numb -> real.
  std::vector<Row> rows = read_table("numb_real.txt");
  int checked = 0;
  for (const Row &r : rows) {
    // Zeros, infinities and NaNs all become "00", so their original pattern cannot be recovered
    // and those rows are left out.
    if (r.op != "tonumb" || r.want == "00") continue;
    uint64_t b = std::stoull(r.a, nullptr, 16);
    EXPECT_EQ(pattern_of(numb_to_double(real_to_numb(make_real(double_of(b))))), b) << r.a;
    checked++;
  }
  EXPECT_GT(checked, 300);
}

TEST(Real, ToNumbWorkedValues) {
  struct Case {
    double d;
    const char *want;
  } cases[] = {
      {1.0, "001"},   {-1.0, "000"}, {0.5, "002"},
      {3.0, "005"},   {0.0, "00"},   {-0.0, "00"},
      {INFINITY, "00"}, {-INFINITY, "00"}, {std::nan(""), "00"},
  };
  // The digits are not the value written out: 3.0 gives 005 and 0.5 gives 002.
  for (const Case &c : cases) EXPECT_EQ(text_of(real_to_numb(make_real(c.d))), c.want) << c.d;
  // The smallest subnormal is the single position -1074, and back.
  Value tiny = real_to_numb(make_real(double_of(1)));
  // text_of gets a reference of its own, so tiny is still there for the conversion back to pattern
  // 1.
  EXPECT_EQ(text_of(copy_value(tiny)), text_of(numb_power_of_two(-1074)));
  EXPECT_EQ(pattern_of(numb_to_double(tiny)), 1u);
}

TEST(Real, Promotion) {
  Value r = make_real(2.0);
  // A value that is already real comes back as the same node. The copy is a second reference,
  // hence the two releases below.
  Value same = to_real(copy_value(r));
  EXPECT_EQ(same, r);
  release_value(same);
  release_value(r);
  EXPECT_EQ(real_value(to_real(atom("3"))), 3.0);
  EXPECT_EQ(real_value(to_real(atom("05"))), -5.0);
  EXPECT_EQ(real_value(to_real(atom("003"))), 1.5);
  // 2^53 + 3: the hint rounds to nearest (2^53 + 4), the numb truncates
  // (2^53 + 2).
  EXPECT_EQ(real_value(to_real(atom("9007199254740995"))), 9007199254740996.0);
  // Doubles just above 2^53 are 2 apart, so 2^53 + 3 lies exactly halfway. Rounding to nearest
  // takes the even neighbour, ending in 996; truncation drops the lowest bit and ends in 994.
  EXPECT_EQ(real_value(to_real(hint_to_numb(atom("9007199254740995")))), 9007199254740994.0);
  // Beyond the range: an infinity of its sign, and the NaN of the numbs.
  std::string big = "1" + std::string(400, '0');
  // The text is 10^400, beyond the largest double of about 1.8e308. One leading 0 makes a hint
  // negative, as "05" is -5.
  EXPECT_EQ(real_value(to_real(atom(big))), INFINITY);
  EXPECT_EQ(real_value(to_real(atom("0" + big))), -INFINITY);
  // Compared by pattern, because a NaN would fail an ordinary comparison and its exact payload
  // matters here.
  EXPECT_EQ(pattern_of(to_real(numb_power_of_two(1500))), 0x7FF9000000000000ull);
}

TEST(Real, MantissaBits) {
  EXPECT_FALSE(double_mantissa_bit(0, 1.0));
  // Bit 51 is the top mantissa bit, worth one half, so 1.5 sets it. The leading one of 1.0 is
  // implicit, which leaves its mantissa empty.
  EXPECT_TRUE(double_mantissa_bit(51, 1.5));
  EXPECT_TRUE(double_mantissa_bit(0, double_of(1)));
}

// The leaves of a RealBitTree from left to right, '1' for K and '0' for H,
// checking that every cell is ((V l) r).
std::string leaves(const Node *t, int depth) {
  if (depth == 0) {
    EXPECT_TRUE(is_atom(t));
    uint8_t c = atom_chars(t)[0];
    EXPECT_TRUE(c == 'K' || c == 'H');
    return c == 'K' ? "1" : "0";
  }
  EXPECT_TRUE(is_app(t) && is_app(app_fun(t)));
  EXPECT_TRUE(atom_is(app_fun(app_fun(t)), "V"));
  // Left before right puts bit 0 first in the string. Depth 6 gives 2^6 = 64 leaves, one for each
  // bit of the double.
  return leaves(app_arg(app_fun(t)), depth - 1) + leaves(app_arg(t), depth - 1);
}

TEST(Real, BitTree) {
  Value t = real_to_bit_tree(make_real(1.0));
  std::string want(64, '0');
  // 1.0 is 0x3FF0000000000000: the exponent field holds 1023, ten one bits starting at bit 52, so
  // leaves 52 to 61 are K.
  for (int i = 52; i <= 61; i++) want[i] = '1';
  EXPECT_EQ(leaves(t, 6), want);
  release_value(t);
  t = real_to_bit_tree(make_real(-0.0));
  EXPECT_EQ(leaves(t, 6), std::string(63, '0') + "1");
  release_value(t);
  // All eight bytes differ, so a swapped byte or subtree would show.
  t = real_to_bit_tree(make_real(double_of(0x0123456789ABCDEFull)));
  std::string s = leaves(t, 6);
  for (int i = 0; i < 64; i++) EXPECT_EQ(s[i] == '1', (0x0123456789ABCDEFull >> i) & 1) << i;
  release_value(t);
}

TEST(Real, BitTreeReadsBack) {
  // The tree reader of the real builtin takes the tree apart into the same
  // eight bytes.
  for (uint64_t b : {0x3FF0000000000000ull, 0x8000000000000000ull, 0x7FF8000000000001ull,
                     0x0123456789ABCDEFull}) {
    Value t = real_to_bit_tree(make_real(double_of(b)));
    // The check gets its own reference because t is still needed for bit_tree_bytes.
    EXPECT_TRUE(is_bit_tree(copy_value(t)));
    ByteString bytes = bit_tree_bytes(t);
    // Must stop the test on a wrong length, since the memcpy below reads eight bytes.
    ASSERT_EQ(bytes->length, 8);
    uint64_t got;
    memcpy(&got, bytes->data, 8);
    release_bytes(bytes);
    EXPECT_EQ(got, b);
  }
}

TEST(Address, Kinds) {
  Value yes[] = {atom("(c)abc"), atom("5"), atom("[abc]"), atom("05")};
  for (Value v : yes) EXPECT_TRUE(is_address_like(v));
  // An application of two bracket texts counts as a text still to be joined; (f x) below does not.
  Value cat = make_application(atom("[ab]"), atom("[c]"));
  EXPECT_TRUE(is_address_like(cat));
  Value no[] = {make_real(1.0), atom("002"), make_empty_cray(2), atom("K"), atom("name"),
                make_application(atom("f"), atom("x"))};
  for (Value v : no) EXPECT_FALSE(is_address_like(v));
}

TEST(Address, Values) {
  Value h = atom("4096");
  EXPECT_EQ(value_to_address_of(h), 4096u);
  release_value(h);
  // The hint "01" is -1, which as an unsigned 64-bit address has every bit set.
  EXPECT_EQ(value_to_address(atom("01")), ~(uint64_t)0); // -1
  Value p = atom("(c)abc");
  const char *a = (const char *)(uintptr_t)value_to_address_of(p);
  EXPECT_STREQ(a, "abc");
  // The address skips the three bytes of "(c)" and points into the atom itself, so p may be
  // released only after the last read.
  EXPECT_EQ((const uint8_t *)a, atom_chars(p) + 3);
  release_value(p);
  Value z = atom("[abc]");
  const char *b = (const char *)(uintptr_t)value_to_address_of(z);
  EXPECT_STREQ(b, "[abc]");
  // A bracket text keeps its bracket: the address is that of the atom's first character.
  EXPECT_EQ((const uint8_t *)b, atom_chars(z));
  release_value(z);
  // A lazy concatenation: the flattened text, stable while the node lives.
  Value cat = make_application(atom("[ab]"), atom("[cd]"));
  // The second text, brackets included, goes in before the first one's closing bracket. The
  // address is kept to show that a second call returns the same one, and cat is released only
  // after that.
  uint64_t first = value_to_address_of(cat);
  EXPECT_STREQ((const char *)(uintptr_t)first, "[ab[cd]]");
  EXPECT_EQ(value_to_address_of(cat), first);
  release_value(cat);
}

} // namespace
