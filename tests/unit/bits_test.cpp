// bits_test.cpp - the bit views lots and lits over byte texts, reals,
// number texts, number lists and bracket texts, and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_calls.h"
#include "kinds/hint.h"
#include "primitives/bits.h"

using namespace byte_calls;

namespace {

// The description of the NumberList of the given bits ("KKH"), ending in K.
std::string list_of(const std::string &bits) {
  std::string s = "K";
  for (size_t i = bits.size(); i-- > 0;) {
    std::string cell = "((J ";
    cell += bits[i];
    cell += ") ";
    cell += s;
    cell += ")";
    s.swap(cell);
  }
  return s;
}

// The NumberList value of the given bits, ending in tail (consumed).
Value make_list(const std::string &bits, Value tail) {
  for (size_t i = bits.size(); i-- > 0;)
    tail = app(app(atom("J"), atom(std::string(1, bits[i]).c_str())), tail);
  return tail;
}

std::string lots(Value x) { return run(prim_lots, "lots", {x}); }
std::string lits(Value x) { return run(prim_lits, "lits", {x}); }

class BitViews : public WithPrelude {};

} // namespace

TEST_F(BitViews, LotsOfNumbers) {
  struct Case {
    const char *x, *bits;
  } cases[] = {
      {"5", "KKKH"}, {"0", "K"}, {"00", "H"}, {"01", "KH"}, {"003", "HKK"},
  };
  for (const Case &c : cases) EXPECT_EQ(lots(v(c.x)), list_of(c.bits)) << c.x;
  EXPECT_EQ(lots(v("K")), "K");
}

TEST_F(BitViews, LotsOfByteTexts) {
  struct Case {
    std::string data, bits;
  } cases[] = {
      {"", ""},
      {std::string("\0", 1), "H"},
      {"\x05", "KKH"},
      {std::string("\x05\0", 2), "HKKH"},
      {"\x80", "KHHHHHHH"},
      {std::string("\0\0", 2), "HH"},
      {"\x01", "K"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(lots(v(std::string(1, '"').append(c.data))), list_of(c.bits)) << c.bits;
}

TEST_F(BitViews, LotsOfRealsHas64Cells) {
  std::string one(64, 'H');
  for (int i = 52; i <= 61; i++) one[i] = 'K';
  EXPECT_EQ(lots(make_real(1.0)), list_of(one));
  std::string minus_zero(64, 'H');
  minus_zero[63] = 'K';
  EXPECT_EQ(lots(make_real(-0.0)), list_of(minus_zero));
}

TEST_F(BitViews, LotsCopiesNumberLists) {
  EXPECT_EQ(lots(make_list("KKKH", atom("K"))), list_of("KKKH"));
  // A number-text tail is expanded into cells: "0" is the one bit K.
  EXPECT_EQ(lots(make_list("HK", v("0"))), list_of("HKK"));
  // A malformed cell or tail anywhere makes the whole result Z.
  EXPECT_EQ(lots(make_list("KK", atom("Q"))), "Z");
  EXPECT_EQ(lots(make_list("K", app(app(atom("J"), atom("Q")), atom("K")))), "Z");
}

TEST_F(BitViews, LotsOfZitsKeepsTheBytes) {
  EXPECT_EQ(lots(v("[abc]")), "[abc]");
  EXPECT_EQ(lots(v("[]")), "[]");
  EXPECT_EQ(lots(v("[a[bc]]")), "cat[a[bc]]");
}

TEST_F(BitViews, LotsRefusals) {
  EXPECT_EQ(lots(make_empty_cray(1)), "Z");
  EXPECT_EQ(lots(v("Q")), "Z");
  EXPECT_EQ(lots(app(atom("Q"), atom("K"))), "Z");
}

TEST_F(BitViews, LitsOfLists) {
  EXPECT_EQ(lits(make_list("KKKH", atom("K"))), "5");
  EXPECT_EQ(lits(make_list("H", atom("K"))), "00");
  EXPECT_EQ(lits(make_list("K", atom("K"))), "0");
  // The tail "0" adds its own bits (kind mark 1): H K K, which is 3/2.
  EXPECT_EQ(lits(make_list("HK", v("0"))), "003");
  EXPECT_EQ(lits(make_list("HKK", atom("K"))), "003");
  // A malformed cell gives K; a tail that is no number Z.
  EXPECT_EQ(lits(make_list("K", app(atom("Q"), atom("K")))), "K");
  EXPECT_EQ(lits(make_list("K", v("[]"))), "Z");
}

TEST_F(BitViews, LitsOfNumberTextsIsCanonical) {
  for (const char *x : {"5", "05", "0", "00", "003", "123456789012345678901234567890"})
    EXPECT_EQ(lits(v(x)), x);
}

TEST_F(BitViews, LitsRoundTripsLots) {
  for (const char *x : {"5", "05", "0", "00", "003", "0064", "99999999999999999999"}) {
    Value l = call(prim_lots, "lots", {v(x)});
    EXPECT_EQ(lits(l), x);
  }
}

TEST_F(BitViews, LitsOfTexts) {
  EXPECT_EQ(lits(v("\"")), "0");
  std::string ff(9, '\xff');
  ff[0] = '"';
  EXPECT_EQ(lits(v(ff)), "01");
  EXPECT_EQ(lits(v(std::string("\"\x01\0\0\0\0\0\0\0\x07", 10))), "1");
  EXPECT_EQ(lits(v("[a]")), "97");
  EXPECT_EQ(lits(v("[]")), "0");
}

TEST_F(BitViews, LitsOfReals) {
  EXPECT_EQ(lits(make_real(0.0)), "00");
  EXPECT_EQ(lits(make_real(-0.0)), "00");
  EXPECT_EQ(lits(make_real(1.5)), "003");
}

TEST_F(BitViews, LitsRefusals) {
  EXPECT_EQ(lits(v("K")), "Z");
  EXPECT_EQ(lits(v("Q")), "Z");
  EXPECT_EQ(lits(make_empty_cray(0)), "Z");
}

TEST_F(BitViews, LongListsDoNotRecurse) {
  std::string many(200000, 'H');
  many += 'K';
  Value l = make_list(many, atom("K"));
  Value copy = call(prim_lots, "lots", {copy_value(l)});
  EXPECT_TRUE(is_app(copy));
  release_value(copy);
  Value n = call(prim_lits, "lits", {l});
  EXPECT_TRUE(is_atom(n));
  release_value(n);
}
