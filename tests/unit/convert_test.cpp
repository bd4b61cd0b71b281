// convert_test.cpp - the kind conversion builtins init, real, zits, cape,
// lisp and type, called on call nodes built here as the machine calls
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include "primitives/convert.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"

namespace {

// ------------------------------------------------------------ values

Value atom(const char *t) { return make_atom_value(t); }
Value app(Value f, Value x) { return make_application(f, x); }
Value cell(Value f, Value x, Value y) { return app(app(f, x), y); }

// A value from a short notation: '"' and bytes a post of those bytes, 'r'
// and a number a real (strtod), anything else the atom of that text.
Value v(const std::string &s) {
  if (!s.empty() && s[0] == '"')
    return make_post(make_bytes_from(s.data() + 1, (int64_t)s.size() - 1));
  if (s.size() > 1 && s[0] == 'r') return make_real(strtod(s.c_str() + 1, nullptr));
  return atom_of_bytes(make_bytes_from(s.data(), (int64_t)s.size()));
}

// The NumberList of the letters of bits ("KKH"), outermost first, ending
// in tail.
Value list_of(const std::string &bits, Value tail) {
  Value r = tail;
  for (size_t i = bits.size(); i-- > 0;)
    r = cell(atom("J"), atom(std::string(1, bits[i]).c_str()), r);
  return r;
}

// A byte tree of J cells over I and H leaves.
Value byte_tree(uint8_t b) {
  auto leaf = [&](int k) { return atom((b >> k) & 1 ? "I" : "H"); };
  auto pair = [&](Value x, Value y) { return cell(atom("J"), x, y); };
  return pair(pair(pair(leaf(0), leaf(1)), pair(leaf(2), leaf(3))),
              pair(pair(leaf(4), leaf(5)), pair(leaf(6), leaf(7))));
}

// A cray of the given elements (consumed); null leaves a slot empty.
Value cray_of(std::vector<Value> elements) {
  Value c = make_empty_cray((int64_t)elements.size());
  for (size_t i = 0; i < elements.size(); i++)
    if (elements[i]) set_cray_slot(c, (int64_t)i, elements[i]);
  return c;
}

// ((V (X J)) t)
Value zits_tree(Value t) { return cell(atom("V"), app(atom("X"), atom("J")), t); }

std::string bytes_string(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}

// The notation of a result (kept): a post '"' and its bytes, a real 'r'
// and "%g", a lazy concatenation "cat" and its flattened text, any other
// atom its text. Pieces are appended, as "literal" + string&& trips a
// -Wrestrict false alarm.
std::string describe(Node *x) {
  std::string s;
  if (is_atom(x) && atom_chars(x)[0] == '(') {
    s = "\"";
    s += bytes_string(post_bytes(copy_value(x)));
  } else if (is_atom(x) && atom_chars(x)[0] == ' ') {
    char buf[64];
    snprintf(buf, sizeof buf, "r%g", real_value_of(x));
    s = buf;
  } else if (is_atom(x)) {
    s = bytes_string(atom_text(x));
  } else if (is_zits_data(copy_value(x))) {
    s = "cat";
    s += bytes_string(atom_text(zits_flatten(copy_value(x))));
  } else {
    s = "(app)";
  }
  return s;
}

std::string result(Value r) {
  std::string s = describe(r);
  release_value(r);
  return s;
}

// Calls handler h on (name x), holding one reference to the argument for
// the length of the call as the machine does.
Value call1(BuiltinHandler h, const char *name, Value x) {
  Value held = copy_value(x);
  Value c = app(atom(name), x);
  Value out = nullptr;
  Value *r = h(&out, c);
  EXPECT_EQ(r, &out);
  release_value(held);
  return out;
}

struct Op {
  const char *name;
  BuiltinHandler handler;
};
const Op INIT{"init", prim_init}, REAL{"real", prim_real}, ZITS{"zits", prim_zits},
    CAPE{"cape", prim_cape}, LISP{"lisp", prim_lisp}, TYPE{"type", prim_type};

std::string run(const Op &op, Value x) { return result(call1(op.handler, op.name, x)); }
std::string run(const Op &op, const std::string &x) { return run(op, v(x)); }

struct Case {
  const char *in;
  std::string want;
};

void run_table(const Op &op, const std::vector<Case> &cases) {
  for (const Case &c : cases) EXPECT_EQ(run(op, c.in), c.want) << op.name << " " << c.in;
}

// True when op gives back the very node it was given.
bool returns_itself(const Op &op, Value x) {
  Value keep = copy_value(x);
  Value r = call1(op.handler, op.name, x);
  bool same = r == keep;
  release_value(r);
  release_value(keep);
  return same;
}

class Convert : public ::testing::Test {
protected:
  // The kind test annotates applications, which looks names up.
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }
};

// ------------------------------------------------------------ init

TEST_F(Convert, InitByKind) {
  run_table(INIT, {
                      {"256", std::string("\"\0", 2)},
                      {"01", "\"\xFF"},
                      {"300", "\","},
                      {"65", "\"A"},
                      {"018446744073709551615", "\"\x01"}, // -(2^64 - 1) is 1 mod 2^64
                      {"[[q]]", "\"[q]"},                  // no escape is decoded
                      {"[]", "\""},
                      {"[a b]", "\"a b"},
                      {"K", "\""},
                      {"003", "Z"},
                      {"Foo", "Z"},
                      {"H", "Z"},
                  });
  EXPECT_EQ(run(INIT, "r1"), std::string("\"\0\0\0\0\0\0\xF0\x3F", 9));
  EXPECT_EQ(run(INIT, cray_of({})), "Z");
  EXPECT_TRUE(returns_itself(INIT, v("\"abc")));
  // A concatenation is flattened: [a] with [b] appended is [a[b]].
  EXPECT_EQ(run(INIT, app(v("[a]"), v("[b]"))), "\"a[b]");
}

TEST_F(Convert, InitOfStringTrees) {
  EXPECT_EQ(run(INIT, byte_tree('A')), "\"A");
  EXPECT_EQ(run(INIT, byte_tree(0)), std::string("\"\0", 2));
  EXPECT_EQ(run(INIT, byte_tree(0xFF)), "\"\xFF");
  // ((J s1) s2): s1's bytes, then s2's; K is the empty text.
  EXPECT_EQ(run(INIT, cell(atom("J"), byte_tree('a'), cell(atom("J"), byte_tree('b'), atom("K")))),
            "\"ab");
  EXPECT_EQ(run(INIT, cell(atom("J"), byte_tree('x'), atom("K"))), "\"x");
  // ((J K) x) is a hint by the kind rules, not a StringTree: 0 -> byte 0.
  EXPECT_EQ(run(INIT, cell(atom("J"), atom("K"), atom("K"))), std::string("\"\0", 2));
  // A leaf other than I and H, or a join with a non-tree side, refuses.
  Value bad = byte_tree('A');
  app_arg_ref(bad) = (release_value(app_arg(bad)), atom("Q"));
  EXPECT_EQ(run(INIT, bad), "Z");
  EXPECT_EQ(run(INIT, cell(atom("J"), byte_tree('a'), atom("Foo"))), "Z");
  // A long chain of joins is read without native recursion.
  Value s = atom("K");
  for (int i = 0; i < 100000; i++) s = cell(atom("J"), byte_tree('z'), s);
  EXPECT_EQ(run(INIT, s), "\"" + std::string(100000, 'z'));
}

// ------------------------------------------------------------ real

TEST_F(Convert, RealByKind) {
  run_table(REAL, {
                      {"05", "r-5"},
                      {"0", "r0"},
                      {"12345678901234567890", "r1.23457e+19"},
                      {"\"  12ab", "r12"},
                      {"\"", "r0"},
                      {"\"abc", "r0"},
                      {"\"-2.5e1x", "r-25"},
                      {"\"1e999", "rinf"},
                      {"003", "r1.5"},
                      {"0000", "r-0.5"},
                      {"[2.25]", "r2.25"},
                      {"[]", "r0"},
                      {"K", "Z"},
                      {"Foo", "Z"},
                  });
  // strtod stops at a NUL inside the post.
  EXPECT_EQ(run(REAL, v(std::string("\"3\0" "4", 4))), "r3");
  // Beyond the double range a hint is an infinity of its sign.
  EXPECT_EQ(run(REAL, v("1" + std::string(400, '0'))), "rinf");
  EXPECT_EQ(run(REAL, v("01" + std::string(400, '0'))), "r-inf");
  // Hints in list form: the bits 1 1 are 1, the bits 1 0 1 are -3.
  EXPECT_EQ(run(REAL, list_of("KK", atom("K"))), "r1");
  EXPECT_EQ(run(REAL, list_of("KHK", atom("K"))), "r-3");
  EXPECT_EQ(run(REAL, cray_of({})), "Z");
  EXPECT_TRUE(returns_itself(REAL, v("r2.5")));
}

TEST_F(Convert, RealOfBitTrees) {
  for (double d : {1.0, -0.0, 3.141592653589793, 1e-310, (double)INFINITY}) {
    Value r = call1(prim_real, "real", real_to_bit_tree(make_real(d)));
    ASSERT_EQ(first_char(r), ' ');
    double got = real_value(r);
    EXPECT_EQ(memcmp(&got, &d, sizeof d), 0) << d;
  }
  // Not a RealBitTree: a V cell over two leaves, a byte tree of J cells.
  EXPECT_EQ(run(REAL, cell(atom("V"), atom("K"), atom("H"))), "Z");
  EXPECT_EQ(run(REAL, byte_tree(1)), "Z");
}

// ------------------------------------------------------------ zits

TEST_F(Convert, ZitsByKind) {
  run_table(ZITS, {
                      {"91", "[[q]]"},
                      {"93", "[[r]]"},
                      {"10", "[\n]"},
                      {"321", "[A]"},
                      {"0", std::string("[\0]", 3)},
                      {"01", "[\xFF]"},
                      {"18446744073709551681", "[A]"}, // 2^64 + 65
                      {"\"a\nb", "Z"},
                      {"\"a]b[", "Z"}, // drops below zero although it ends at 0
                      {"\"[x]", "[[x]]"},
                      {"\"", "[]"},
                      {"\"a[b", "Z"},
                      {"r1.5", "[1.500000e+00]"},
                      {"003", "Z"},
                      {"K", "Z"},
                      {"Foo", "Z"},
                  });
  EXPECT_TRUE(returns_itself(ZITS, v("[a[b]]")));
  Value z = call1(prim_zits, "zits", app(v("[a]"), v("[b]")));
  EXPECT_TRUE(is_atom(z));
  EXPECT_EQ(result(z), "[a[b]]");
}

TEST_F(Convert, ZitsOfCrays) {
  EXPECT_EQ(run(ZITS, cray_of({})), "[]");
  EXPECT_EQ(run(ZITS, cray_of({v("1"), nullptr, v("K")})), "[[\"1][\"Z][\"K]]");
  EXPECT_EQ(run(ZITS, cray_of({cray_of({v("2")}), cray_of({})})), "[[[\"2]][]]");
}

TEST_F(Convert, ZitsOfZitsTrees) {
  for (const char *text : {"[]", "[a]", "[ab[c]]", "[[[x]]y[]]"}) {
    Value z = v(text);
    Value tree = zits_tree(zits_to_list(copy_value(z)));
    EXPECT_EQ(run(ZITS, tree), text);
    // The machine's own tree: [..] applied to V.
    EXPECT_EQ(run(ZITS, reduce_zits_head(z, atom("V"))), text);
  }
  // Each step of the shape test, and a list that is no J/K tree.
  EXPECT_EQ(run(ZITS, cell(atom("V"), app(atom("X"), atom("Q")), atom("K"))), "Z");
  EXPECT_EQ(run(ZITS, cell(atom("V"), app(atom("Y"), atom("J")), atom("K"))), "Z");
  EXPECT_EQ(run(ZITS, cell(atom("V"), atom("X"), atom("K"))), "Z");
  EXPECT_EQ(run(ZITS, cell(atom("W"), app(atom("X"), atom("J")), atom("K"))), "Z");
  EXPECT_EQ(run(ZITS, app(atom("V"), atom("K"))), "Z");
  EXPECT_EQ(run(ZITS, zits_tree(atom("Foo"))), "Z");
  EXPECT_EQ(run(ZITS, zits_tree(cell(atom("J"), atom("K"), atom("Foo")))), "Z");
  // Only the first byte of each atom counts.
  EXPECT_EQ(run(ZITS, cell(atom("Vx"), app(atom("Xy"), atom("Jz")), atom("Kw"))), "[]");
}

// ------------------------------------------------------------ cape

TEST_F(Convert, CapeEscapesAndDecodes) {
  run_table(CAPE, {
                      {"\"Hello", "[Hello]"},
                      {"\"a[b", "[a[q]b]"},
                      {"\"]]", "[[r][r]]"},
                      {"\"a\nb", "[a\nb]"}, // a newline stays raw
                      {"\"", "[]"},
                      {"[[p]]", "\"\n"},
                      {"[[q]x[r]]", "\"[x]"},
                      {"[]", "\""},
                      {"[Hello]", "\"Hello"},
                      {"[[x]]", "Z"},
                      {"[a]b]", "Z"},
                      {"[[p]", "Z"},
                      {"[[pq]]", "Z"},
                      {"[a[]", "Z"},
                      {"5", "Z"},
                      {"r1", "Z"},
                      {"K", "Z"},
                  });
  EXPECT_EQ(run(CAPE, v(std::string("\"a\0b", 4))), std::string("[a\0b]", 5));
  EXPECT_EQ(run(CAPE, cray_of({})), "Z");
}

TEST_F(Convert, CapeTwiceGivesThePostBack) {
  std::string all;
  for (int c = 0; c < 256; c++) all += (char)c;
  for (const std::string &s : {std::string(""), std::string("abc"), std::string("[[]"),
                               std::string("]x["), std::string("[p][q]\n"), all}) {
    Value z = call1(prim_cape, "cape", v("\"" + s));
    EXPECT_EQ(first_char(z), '[');
    EXPECT_EQ(result(call1(prim_cape, "cape", z)), "\"" + s);
  }
}

// ------------------------------------------------------------ lisp

TEST_F(Convert, LispShowsAnyValue) {
  EXPECT_EQ(run(LISP, "K"), "[K]");
  EXPECT_EQ(run(LISP, "r1.5"), "[real[1.500000e+00]]");
  EXPECT_EQ(run(LISP, "05"), "[05]");
  EXPECT_EQ(run(LISP, "[a[b]]"), "[[a[b]]]");
  EXPECT_EQ(run(LISP, cray_of({v("1"), v("K")})), "[(/ (/ cray 1) K)]");
  Value z = call1(prim_lisp, "lisp", app(atom("f"), atom("x")));
  EXPECT_EQ(value_kind(copy_value(z)), 'u');
  release_value(z);
}

// ------------------------------------------------------------ type

TEST_F(Convert, TypeNamesEveryKind) {
  run_table(TYPE, {
                      {"\"ab", "[post]"},
                      {"r1", "[real]"},
                      {"5", "[hint]"},
                      {"05", "[hint]"},
                      {"003", "[numb]"},
                      {"[a]", "[zits]"},
                      {"K", "[void]"},
                      {"Foo", "[void]"},
                  });
  EXPECT_EQ(run(TYPE, cray_of({})), "[cray]");
  EXPECT_EQ(run(TYPE, cell(atom("J"), atom("K"), atom("Foo"))), "[hint]");
  EXPECT_EQ(run(TYPE, cell(atom("J"), atom("H"), atom("K"))), "[numb]");
  EXPECT_EQ(run(TYPE, app(v("[a]"), v("[b]"))), "[zits]");
  EXPECT_EQ(run(TYPE, zits_tree(atom("K"))), "[void]");
  EXPECT_EQ(run(TYPE, byte_tree('a')), "[void]");
}

TEST_F(Convert, TypeNamesAreShared) {
  Value a = call1(prim_type, "type", v("5"));
  Value b = call1(prim_type, "type", v("7"));
  Value c = call1(prim_type, "type", v("[x]"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  release_value(a);
  release_value(b);
  release_value(c);
}

} // namespace
