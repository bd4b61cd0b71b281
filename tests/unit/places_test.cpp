// Place markers at check time: closed marked expressions are evaluated,
// open ones become place records; a lambda value after the leading
// lambdas keeps the definition's arity.
#include <gtest/gtest.h>

#include <string>

#include "kinds/show.h"
#include "language/define.h"
#include "language/machine.h"
#include "language/parse.h"
#include "language/prelude.h"
#include "language/rewrite.h"
#include "language/tables.h"
#include "runtime/map.h"
#include "runtime/node.h"

namespace {

std::string show(const Node *t) {
  if (is_atom(t)) return std::string((const char *)atom_chars(t));
  // Appended piece by piece: GCC 12 warns (-Wrestrict) on literal + string&&.
  std::string s = "(";
  s += show(app_fun(t));
  s += " ";
  s += show(app_arg(t));
  s += ")";
  return s;
}

std::string show_and_release(Value v) {
  std::string s = show(v);
  release_value(v);
  return s;
}

// The parsed text with its markers numbered from the given line on.
Value marked(const char *text, int64_t line) {
  Value t = parse_expression(make_bytes(text));
  PlaceLineSet lines;
  for (int i = 0; i < 8; i++) lines.insert(line);
  number_place_markers(copy_value(t), lines);
  return t;
}

class PlacesTest : public ::testing::Test {
protected:
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }
};

} // namespace

// The printed form of a text's term in brackets, as place records hold it.
std::string shown(const char *text) {
  ByteString b = show_value(parse_expression(make_bytes(text)));
  std::string r = "[";
  r.append((const char *)b->data, (size_t)b->length);
  r += "]";
  release_bytes(b);
  return r;
}

// expected with every "%" replaced by the printed form of marked.
std::string fill(const char *expected, const char *marked_text) {
  std::string r;
  for (const char *p = expected; *p; p++) r += *p == '%' ? shown(marked_text) : std::string(1, *p);
  return r;
}

TEST_F(PlacesTest, WrapCases) {
  struct Case {
    const char *name;
    const char *text;
    const char *expected;
    const char *marked; // the marked expression a record prints
  } cases[] = {
      // Closed: the value, computed now.
      {"", "`(K 1 2)", "1", ""},
      {"", "K 3 `(K 1 2)", "((K 3) 1)", ""},
      // Open: the place record with line, name and printed text.
      {"", "a\\`(K a 1)", "((\\ a) ((((U 5) []) %) ((K a) 1)))", "K a 1"},
      {"fn", "a\\b\\`(b a)", "((\\ a) ((\\ b) ((((U 5) [fn]) %) (b a))))",
       "b a"},
      // A marked U atom is never evaluated.
      {"nm", "`U", "((((U 5) [nm]) [U]) U)", ""},
      // Nesting: the inner closed marker first; the outer one is decided on
      // the rewritten expression but shows the inner marker in its text.
      {"", "b\\`(b `(K 1 2))", "((\\ b) ((((U 5) []) %) (b 1)))",
       "b `(K 1 2)"},
      {"", "`(K `(K 1 2) 3)", "1", ""},
      // No markers: the same term, rebuilt.
      {"", "K 1 2", "((K 1) 2)", ""},
  };
  for (const Case &c : cases) {
    Value r = wrap_places(make_bytes(c.name), marked(c.text, 5));
    EXPECT_EQ(show_and_release(r), fill(c.expected, c.marked)) << c.text;
  }
  EXPECT_EQ(shown("b `(K 1 2)").find('`') != std::string::npos, true);
}

TEST_F(PlacesTest, LambdaValueAfterLeadingLambdasKeepsArity) {
  struct Case {
    const char *text;
    const char *expected;
    const char *marked;
  } cases[] = {
      {"`(x\\x)", "((B I) ((\\ x) x))", ""},
      {"b\\`(x\\x)", "((\\ b) ((B I) ((\\ x) x)))", ""},
      // An open marker there gives a record, which is no lambda.
      {"b\\c\\`(K (x\\x) c)",
       "((\\ b) ((\\ c) ((((U 5) []) %) ((K ((\\ x) x)) c))))",
       "K (x\\x) c"},
      // Not in the body position: the lambda value stays as it is.
      {"K `(x\\x)", "(K ((\\ x) x))", ""},
      {"b\\K `(x\\x)", "((\\ b) (K ((\\ x) x)))", ""},
      {"``(x\\x)", "((B I) ((\\ x) x))", ""},
  };
  for (const Case &c : cases) {
    Value r = wrap_places(make_bytes(""), marked(c.text, 5));
    EXPECT_EQ(show_and_release(r), fill(c.expected, c.marked)) << c.text;
  }
}

TEST_F(PlacesTest, WrappedLambdaStillApplies) {
  Value r = wrap_places(make_bytes(""), marked("`(x\\x)", 1));
  Value result;
  evaluate(&result, make_application(r, make_atom_value("7")));
  EXPECT_EQ(show_and_release(result), "7");
}

TEST_F(PlacesTest, RecordLineIsTheMarkersLine) {
  Value t = marked("a\\`(a a)", 77);
  Value r = wrap_places(make_bytes("q_q"), t);
  // ((\ a) ((((U 77) [q_q]) [a a]) (a a)))
  Node *record = app_arg(r);
  EXPECT_EQ(show(app_fun(app_fun(app_fun(record)))), "(U 77)");
  release_value(r);
}

TEST_F(PlacesTest, BareMarkerAtomStays) {
  Value t = make_application(make_atom_value("K"), make_atom_value("`"));
  Value r = wrap_places(make_bytes(""), copy_value(t));
  EXPECT_EQ(show(r), "(K `)");
  EXPECT_NE(r, t);
  EXPECT_EQ(app_arg(r), app_arg(t));
  release_value(r);
  release_value(t);
}

TEST_F(PlacesTest, DeepChainAroundAMarker) {
  Value t = marked("`(K 1 2)", 1);
  for (int i = 0; i < 1000000; i++) t = make_application(t, make_atom_value("3"));
  Value r = wrap_places(make_bytes(""), t);
  Node *p = r;
  int64_t depth = 0;
  while (is_app(p)) {
    p = app_fun(p);
    depth++;
  }
  EXPECT_EQ(depth, 1000000);
  EXPECT_EQ(show(p), "1");
  release_value(r);
}
