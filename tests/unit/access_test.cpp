// access_test.cpp - element access and update: look, trim, rank and cork
// over every element view (post, zits, cray, hint, numb, real), with
// negative and out-of-range indexes, slice bounds, bracket balance, and
// cork's choice between changing its argument in place and copying it.
// Handlers are called on call nodes built here the way the machine hands
// them over: the call node's one reference passes to the handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "primitives/access.h"
#include "primitives/update.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"
#include "value_notation.h"

using namespace value_notation;

namespace {

// ------------------------------------------------------------ values

// The lazy concatenation ([ab] [cd]): inner bytes "ab[cd]".
Value cat_ab_cd() { return app(v("[ab]"), v("[cd]")); }

// The hint 1 in list form: ((J K) ((J K) K)), bits 1, 1 and the sentinel.
Value list_one() {
  return app(app(atom("J"), atom("K")), app(app(atom("J"), atom("K")), atom("K")));
}

// ------------------------------------------------------------ calls

Value call1(BuiltinHandler h, const char *name, Value x) {
  Value c = app(atom(name), x);
  Value out = nullptr;
  EXPECT_EQ(h(&out, c), &out);
  return out;
}
Value call2(BuiltinHandler h, const char *name, Value a, Value b) {
  Value c = app(app(atom(name), a), b);
  Value out = nullptr;
  EXPECT_EQ(h(&out, c), &out);
  return out;
}
Value call3(BuiltinHandler h, const char *name, Value a, Value b, Value c) {
  Value call = app(app(app(atom(name), a), b), c);
  Value out = nullptr;
  EXPECT_EQ(h(&out, call), &out);
  return out;
}

std::string look(Value x, const std::string &i) {
  return result(call2(prim_look, "look", x, v(i)));
}
std::string trim(Value s, const std::string &a, const std::string &b) {
  return result(call3(prim_trim, "trim", s, v(a), v(b)));
}
std::string rank(Value x) { return result(call1(prim_rank, "rank", x)); }
std::string cork(Value x, const std::string &i, Value e) {
  return result(call3(prim_cork, "cork", x, v(i), e));
}

class Access : public ::testing::Test {
protected:
  // The kind test annotates applications, which looks names up.
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }
};

// ------------------------------------------------------------ look

struct LookCase {
  const char *x, *i, *want;
};

TEST_F(Access, LookTable) {
  const std::vector<LookCase> cases = {
      // The hint 5: bits 1, 1, 1, 0 below the sentinel at bit 4.
      {"5", "0", "K"}, {"5", "1", "K"}, {"5", "2", "K"}, {"5", "3", "H"},
      {"5", "4", "K"}, {"5", "5", "H"}, {"5", "1000", "H"}, {"5", "01", "H"},
      {"5", "04", "K"}, {"5", "05", "Z"}, {"5", "0100000000000000000000", "Z"},
      {"5", "100000000000000000000", "H"}, // read modulo 2^64: still positive
      // The zeros: the kind mark, then the sentinel.
      {"0", "0", "K"}, {"0", "1", "K"}, {"00", "0", "H"}, {"00", "1", "K"},
      {"00", "01", "H"}, {"00", "02", "Z"},
      // Reals: 64 reads H, 65 and -65 refuse.
      {"r-0", "63", "K"}, {"r0", "63", "H"}, {"r0", "64", "H"}, {"r0", "65", "Z"},
      {"r5e-324", "064", "K"}, {"r5e-324", "0", "K"}, {"r0", "065", "Z"},
      {"r1", "61", "K"}, {"r1", "62", "H"}, {"r1", "01", "H"},
      // Byte texts.
      {"\"abc", "0", "97"}, {"\"abc", "2", "99"}, {"\"abc", "03", "97"},
      {"\"abc", "01", "99"}, {"\"abc", "3", "Z"}, {"\"abc", "04", "Z"},
      {"\"abc", "K", "97"}, {"\"", "0", "Z"}, {"\"", "01", "Z"}, {"\"", "K", "Z"},
      {"\"\xff", "0", "255"},
      // Bracket texts: nested brackets are bytes.
      {"[a[b]]", "1", "91"}, {"[a[b]]", "3", "93"}, {"[a[b]]", "01", "93"},
      {"[a[b]]", "04", "97"}, {"[a[b]]", "4", "Z"}, {"[a[b]]", "05", "Z"},
      {"[]", "0", "Z"}, {"[]", "01", "Z"},
      // Unbalanced or degenerate atoms never read past their own bytes.
      {"[a]]", "1", "93"}, {"[", "0", "Z"}, {"[ab", "0", "97"}, {"[ab", "1", "Z"},
      // Kinds without a view, and indexes that are not hints.
      {"K", "0", "Z"}, {"abc", "0", "Z"}, {"I", "0", "Z"},
      {"\"abc", "001", "Z"}, {"\"abc", "r0", "Z"}, {"\"abc", "[0]", "Z"},
      {"\"abc", "H", "Z"}, {"5", "x", "Z"},
  };
  for (const LookCase &c : cases)
    EXPECT_EQ(look(v(c.x), c.i), c.want) << c.x << " " << c.i;
}

TEST_F(Access, LookArraysListsAndConcatenations) {
  auto three = [] { return cray_of({v("5"), nullptr, v("[x]")}); };
  const std::vector<std::pair<const char *, const char *>> slots = {
      {"0", "5"}, {"1", "Z"}, {"2", "[x]"}, {"01", "[x]"}, {"03", "5"},
      {"3", "Z"}, {"04", "Z"}};
  for (const auto &s : slots) EXPECT_EQ(look(three(), s.first), s.second) << s.first;
  EXPECT_EQ(look(make_empty_cray(0), "0"), "Z");
  EXPECT_EQ(look(make_empty_cray(0), "01"), "Z");

  // The hint 1 as cells: bits 1, 1, sentinel at bit 2.
  EXPECT_EQ(look(list_one(), "0"), "K");
  EXPECT_EQ(look(list_one(), "2"), "K");
  EXPECT_EQ(look(list_one(), "3"), "H");
  EXPECT_EQ(look(list_one(), "03"), "Z");

  // A lazy concatenation reads as its flattened inner bytes "ab[cd]".
  EXPECT_EQ(look(cat_ab_cd(), "2"), "91");
  EXPECT_EQ(look(cat_ab_cd(), "01"), "93");
  EXPECT_EQ(look(cat_ab_cd(), "6"), "Z");
}

TEST_F(Access, LookLeavesItsArgumentAlone) {
  Value c = cray_of({v("5")});
  Value r = call2(prim_look, "look", copy_value(c), v("0"));
  EXPECT_EQ(r, cray_slot(c, 0)); // the element itself, one more reference
  EXPECT_EQ(node_refs(r), 2u);
  release_value(r);
  release_value(c);
}

// ------------------------------------------------------------ trim

struct TrimCase {
  const char *s, *a, *b, *want;
};

TEST_F(Access, TrimTextsTable) {
  const std::vector<TrimCase> cases = {
      {"\"abc", "5", "5", "\""},  // equal bounds: empty at once
      {"\"abc", "1", "1", "\""},
      {"\"abc", "4", "5", "Z"},   {"\"abc", "02", "01", "\"b"},
      {"\"abc", "2", "1", "Z"},   {"\"abc", "0", "3", "\"abc"},
      {"\"abc", "K", "2", "\"ab"}, {"\"abc", "0", "4", "Z"},
      {"\"abc", "04", "2", "Z"},  {"\"abc", "1", "04", "Z"},
      {"\"abc", "3", "3", "\""},  {"\"abc", "03", "0", "\""},
      {"\"", "0", "1", "Z"},
      // Bracket texts must keep their balance.
      {"[a[b]c]", "1", "4", "[[b]]"}, {"[a[b]c]", "1", "3", "Z"},
      {"[a[b]c]", "3", "5", "Z"},     {"[a[b]c]", "0", "5", "[a[b]c]"},
      {"[a[b]c]", "7", "7", "[]"},    {"[a[b]c]", "0", "6", "Z"},
      {"[a[b]c]", "04", "01", "[[b]]"}, {"[a[b]c]", "4", "4", "[]"},
      {"[a]]", "0", "2", "Z"},        {"[a]]", "0", "1", "[a]"},
      {"[", "0", "0", "[]"},          {"[", "0", "1", "Z"},
      // Bounds that are not hints, kinds without slices.
      {"\"abc", "x", "1", "Z"},  {"\"abc", "0", "001", "Z"},
      {"5", "0", "1", "Z"},      {"r1", "0", "1", "Z"}, {"abc", "0", "1", "Z"},
  };
  for (const TrimCase &c : cases)
    EXPECT_EQ(trim(v(c.s), c.a, c.b), c.want) << c.s << " " << c.a << " " << c.b;
  EXPECT_EQ(trim(cat_ab_cd(), "2", "6"), "[[cd]]");
  EXPECT_EQ(trim(cat_ab_cd(), "2", "5"), "Z");
}

TEST_F(Access, TrimArrays) {
  auto three = [] { return cray_of({v("1"), nullptr, v("3")}); };
  EXPECT_EQ(trim(three(), "5", "5"), "Z"); // no shortcut for equal bounds
  EXPECT_EQ(trim(three(), "0", "2"), "{1,_}");
  EXPECT_EQ(trim(three(), "01", "3"), "{3}");
  EXPECT_EQ(trim(three(), "2", "1"), "Z");
  EXPECT_EQ(trim(three(), "0", "4"), "Z");
  EXPECT_EQ(trim(three(), "04", "1"), "Z");

  // An empty slice is a fresh array of 0 slots; kept slots share elements.
  Value c = three();
  Value empty = call3(prim_trim, "trim", copy_value(c), v("3"), v("3"));
  ASSERT_EQ(value_kind(copy_value(empty)), 'c');
  EXPECT_NE(empty, c);
  EXPECT_EQ(cray_length_of(empty), 0);
  EXPECT_EQ(node_refs(empty), 1u);
  release_value(empty);
  Value tail = call3(prim_trim, "trim", copy_value(c), v("1"), v("3"));
  EXPECT_EQ(cray_slot(tail, 0), nullptr);
  EXPECT_EQ(cray_slot(tail, 1), cray_slot(c, 2));
  EXPECT_EQ(node_refs(cray_slot(c, 2)), 2u);
  release_value(tail);
  EXPECT_EQ(node_refs(cray_slot(c, 2)), 1u);
  release_value(c);
}

// ------------------------------------------------------------ rank

TEST_F(Access, RankTable) {
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"\"", "0"},   {"[]", "0"},   {"r1", "8"}, {"r-0", "8"}, {"05", "2"},
      {"5", "1"},    {"0", "1"},    {"00", "2"}, {"003", "3"}, {"\"abc", "3"},
      {"[a[b]]", "4"}, {"[a]]", "2"}, {"[", "0"}, {"K", "Z"},  {"abc", "Z"},
      {"I", "Z"}};
  for (const auto &c : cases) EXPECT_EQ(rank(v(c.first)), c.second) << c.first;
  EXPECT_EQ(rank(make_empty_cray(0)), "0");
  EXPECT_EQ(rank(make_empty_cray(3)), "3");
  EXPECT_EQ(rank(cat_ab_cd()), "6");
  EXPECT_EQ(rank(list_one()), "1");
  // A length with two base-64 digits.
  EXPECT_EQ(rank(v("\"" + std::string(200, 'x'))), "200");
}

// ------------------------------------------------------------ cork

struct CorkCase {
  const char *x, *i, *e, *want;
};

TEST_F(Access, CorkNumbersAndRealsTable) {
  const std::vector<CorkCase> cases = {
      // The hint 5: bits 1, 1, 1, 0, sentinel at bit 4.
      {"5", "3", "K", "7"},   {"5", "4", "H", "1"},  {"5", "0", "H", "005"},
      {"5", "20", "H", "5"},  {"5", "6", "K", "21"}, {"5", "05", "K", "Z"},
      {"5", "01", "K", "7"},  {"5", "04", "H", "005"},
      {"5", "3", "Kx", "7"}, {"5", "0", "Hello", "005"},
      {"5", "0", "1", "Z"},   {"5", "0", "I", "Z"},  {"5", "0", "[K]", "Z"},
      {"5", "1099511627776", "H", "5"},  // clearing far above changes nothing
      {"5", "1099511627776", "K", "Z"},  // too large a number to build
      {"64", "8", "H", "0"},
      {"0", "1", "H", "K"},   {"00", "1", "H", "Z"}, {"00", "0", "K", "0"},
      // Reals: bits 0 to 63 only.
      {"r0", "63", "K", "r-0"}, {"r0", "64", "K", "Z"},
      {"r0", "064", "K", "r4.94066e-324"}, {"r0", "065", "K", "Z"},
      {"r-0", "01", "H", "r0"}, {"r0", "0", "5", "Z"},
      // Kinds without a view, indexes that are not hints.
      {"K", "0", "K", "Z"},   {"abc", "0", "K", "Z"}, {"5", "x", "K", "Z"},
      {"5", "001", "K", "Z"},
  };
  for (const CorkCase &c : cases)
    EXPECT_EQ(cork(v(c.x), c.i, v(c.e)), c.want) << c.x << " " << c.i << " " << c.e;
  EXPECT_EQ(cork(list_one(), "0", v("H")), "001"); // bits 0, 1: the numb one

  // A K at index 1000 of 5 moves the sentinel there.
  Value big = call3(prim_cork, "cork", v("5"), v("1000"), atom("K"));
  EXPECT_EQ(look(copy_value(big), "1000"), "K");
  EXPECT_EQ(look(copy_value(big), "1001"), "H");
  EXPECT_EQ(look(copy_value(big), "999"), "H");
  EXPECT_EQ(look(copy_value(big), "01000"), "K");
  EXPECT_EQ(look(copy_value(big), "01001"), "Z");
  release_value(big);
}

struct TextCorkCase {
  const char *x, *i, *e;
  std::string want;
};

TEST_F(Access, CorkTextsTable) {
  const std::string nul_bc("\"\0bc", 4);
  const std::vector<TextCorkCase> cases = {
      // Byte values keep their low 8 bits.
      {"\"abc", "0", "01", "\"\xff" "bc"}, {"\"abc", "0", "256", nul_bc},
      {"\"abc", "0", "K", nul_bc},        {"\"abc", "0", "300", "\",bc"},
      {"\"abc", "03", "120", "\"xbc"},   {"\"abc", "01", "120", "\"abx"},
      {"\"abc", "3", "120", "Z"},         {"\"abc", "04", "120", "Z"},
      {"\"abc", "0", "[x]", "Z"},         {"\"abc", "0", "H", "Z"},
      {"\"abc", "0", "001", "Z"},         {"\"", "0", "120", "Z"},
      // Bracket texts: no bracket is replaced or stored.
      {"[a[b]]", "1", "99", "Z"},   {"[a[b]]", "3", "99", "Z"},
      {"[a[b]]", "0", "91", "Z"},   {"[a[b]]", "0", "93", "Z"},
      {"[a[b]]", "0", "347", "Z"},  // 347 stores 91, the byte '['
      {"[a[b]]", "0", "99", "[c[b]]"}, {"[a[b]]", "2", "120", "[a[x]]"},
      {"[a[b]]", "02", "120", "[a[x]]"}, {"[a[b]]", "4", "120", "Z"},
      {"[a[b]]", "05", "120", "Z"},
      // Unbalanced and degenerate atoms: only their own inner bytes.
      {"[a]]", "0", "120", "[x]]"}, {"[a]]", "1", "120", "Z"},
      {"[ab", "0", "120", "[xb"},   {"[ab", "1", "120", "Z"},
      {"[", "0", "120", "Z"},       {"[]", "0", "120", "Z"},
      {"[ab]", "0", "x", "Z"},      {"[ab]", "x", "120", "Z"},
  };
  for (const TextCorkCase &c : cases)
    EXPECT_EQ(cork(v(c.x), c.i, v(c.e)), c.want) << c.x << " " << c.i << " " << c.e;
}

TEST_F(Access, CorkArrays) {
  auto three = [] { return cray_of({v("1"), v("2"), v("3")}); };
  EXPECT_EQ(cork(three(), "1", v("9")), "{1,9,3}");
  EXPECT_EQ(cork(three(), "01", v("9")), "{1,2,9}");
  EXPECT_EQ(cork(three(), "1", atom("U")), "{1,_,3}");
  EXPECT_EQ(cork(three(), "1", atom("Ux")), "{1,_,3}");
  EXPECT_EQ(cork(three(), "3", v("9")), "Z");
  EXPECT_EQ(cork(three(), "04", v("9")), "Z");
  EXPECT_EQ(cork(make_empty_cray(0), "0", v("9")), "Z");
  // An emptied slot then reads as Z.
  Value emptied = call3(prim_cork, "cork", three(), v("0"), atom("U"));
  EXPECT_EQ(look(emptied, "0"), "Z");
}

// ------------------------------------------------------------ in place

// The three sequence kinds change in place when only the call holds them,
// and are copied when anything else does: a handle kept by the test, or a
// shared function part of the call.
TEST_F(Access, CorkInPlaceOrCopy) {
  struct Kind {
    const char *name;
    Value (*make)();
    Value (*element)();
    const char *before, *after;
  };
  const std::vector<Kind> kinds = {
      {"post", [] { return v("\"abc"); }, [] { return v("120"); }, "\"abc", "\"axc"},
      {"zits", [] { return v("[abc]"); }, [] { return v("120"); }, "[abc]", "[axc]"},
      {"cray", [] { return cray_of({v("1"), v("2"), v("3")}); },
       [] { return v("9"); }, "{1,2,3}", "{1,9,3}"},
  };
  for (const Kind &k : kinds) {
    // Held only by the call: the result is x's own node.
    Value x = k.make();
    Node *node = x;
    Value r = call3(prim_cork, "cork", x, v("1"), k.element());
    EXPECT_EQ(r, node) << k.name;
    EXPECT_EQ(node_refs(r), 1u) << k.name;
    EXPECT_EQ(result(r), k.after) << k.name;

    // Held outside the call too: a new value, x unchanged.
    x = k.make();
    r = call3(prim_cork, "cork", copy_value(x), v("1"), k.element());
    EXPECT_NE(r, x) << k.name;
    EXPECT_EQ(result(r), k.after) << k.name;
    EXPECT_EQ(describe(x), k.before) << k.name;
    EXPECT_EQ(node_refs(x), 1u) << k.name;
    release_value(x);

    // x held only by the partial call (cork x), which is itself shared.
    x = k.make();
    Value partial = app(atom("cork"), x);
    Value call = app(app(copy_value(partial), v("1")), k.element());
    Value out = nullptr;
    prim_cork(&out, call);
    EXPECT_NE(out, x) << k.name;
    EXPECT_EQ(result(out), k.after) << k.name;
    EXPECT_EQ(describe(x), k.before) << k.name;
    release_value(partial);

    // A refused update leaves x as it was.
    x = k.make();
    Node *kept = copy_value(x);
    r = call3(prim_cork, "cork", x, v("7"), k.element());
    EXPECT_EQ(result(r), "Z") << k.name;
    EXPECT_EQ(describe(kept), k.before) << k.name;
    release_value(kept);
  }
}

TEST_F(Access, CorkCopiesShareArrayElements) {
  Value c = cray_of({v("1"), v("2")});
  Node *first = cray_slot(c, 0), *second = cray_slot(c, 1);
  Value r = call3(prim_cork, "cork", copy_value(c), v("1"), v("9"));
  EXPECT_EQ(cray_slot(r, 0), first);
  EXPECT_EQ(node_refs(first), 2u);
  EXPECT_EQ(node_refs(second), 1u); // the copy replaced it
  release_value(r);
  EXPECT_EQ(node_refs(first), 1u);
  release_value(c);
}

TEST_F(Access, CorkInPlaceArrayReleasesTheOldElement) {
  Value old = v("[old]");
  Value c = cray_of({copy_value(old)});
  EXPECT_EQ(node_refs(old), 2u);
  Value r = call3(prim_cork, "cork", c, v("0"), v("5"));
  EXPECT_EQ(r, c);
  EXPECT_EQ(node_refs(old), 1u);
  EXPECT_EQ(result(r), "{5}");
  release_value(old);
}

TEST_F(Access, CorkOnAConcatenationMakesAFlatText) {
  Value cat = cat_ab_cd();
  Value r = call3(prim_cork, "cork", cat, v("0"), v("120"));
  ASSERT_TRUE(is_atom(r));
  EXPECT_EQ(result(r), "[xb[cd]]");
  EXPECT_EQ(cork(cat_ab_cd(), "2", v("120")), "Z");
  EXPECT_EQ(cork(cat_ab_cd(), "01", v("120")), "Z");
  EXPECT_EQ(cork(cat_ab_cd(), "03", v("120")), "[ab[xd]]");
}

TEST_F(Access, UnsharedArgumentReadsTheWholeSpine) {
  Value x = v("\"abc");
  Value call = app(app(app(atom("cork"), copy_value(x)), v("0")), v("1"));
  EXPECT_FALSE(argument_is_unshared(call, 3, 1)); // the test holds x
  release_value(x);
  EXPECT_TRUE(argument_is_unshared(call, 3, 1));
  EXPECT_TRUE(argument_is_unshared(call, 3, 3));
  Value extra = copy_value(call);
  EXPECT_FALSE(argument_is_unshared(call, 3, 1)); // the call node is shared
  release_value(extra);
  Value head = copy_value(app_fun(call));
  EXPECT_FALSE(argument_is_unshared(call, 3, 1)); // a function part is shared
  EXPECT_TRUE(argument_is_unshared(call, 3, 3));  // not on argument 3's path
  release_value(head);
  release_value(call);
}

} // namespace
