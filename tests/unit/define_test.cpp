// Program definition: placeholders, accepted and passed-over pieces, the
// no-memo form, the "lower" and "built" reports and the place lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "language/tables.h"
#include "runtime/map.h"
#include "runtime/node.h"
#include "runtime/report.h"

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

// Takes the length from the byte string rather than from a terminator, and leaves b with its
// owner.
std::string text_of(const ByteString &b) {
  return std::string((const char *)b->data, (size_t)b->length);
}

std::string entry(const std::string &key) {
  NameValueEntry *e = name_map_find(definition_table(),
                                    make_bytes_from(key.data(), (int64_t)key.size()));
  return e ? show(e->second) : "<none>";
}

bool no_memo(const char *key) { return name_set_find_cstring(no_memo_set(), key); }

// 52 is the number of definitions the prelude alone puts in the table. A successful definition
// adds one placeholder per built-in, and the main expression then makes one more entry.
const size_t PRELUDE_AND_BUILTINS = 52 + BUILTIN_COUNT;

// NameErrors fills this by position, so the order say, kind, vip, tip, way must stay as it is.
struct Outcome {
  std::string say, kind, vip, tip, way;
};

// The definition table and the no-memo set are global, so each test starts with a fresh prelude
// and clears up after itself. Tests that define several programs call load_prelude again between
// them, or names from one case would show up in the next.
class DefineTest : public ::testing::Test {
protected:
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }

  // The five fields are copied into strings before the report is destroyed; the definitions
  // themselves stay in the global tables for the test to look at.
  Outcome define(const std::string &text) {
    ErrorReport report = make_error_report();
    define_program(report, make_bytes_from(text.data(), (int64_t)text.size()));
    Outcome o{text_of(report.say), text_of(report.kind), text_of(report.vip),
              text_of(report.tip), text_of(report.way)};
    destroy_error_report(report);
    return o;
  }
};

} // namespace

// A placeholder of arity n is Z under n nested parameters named a, b, c and so on. With arity 0
// there is no parameter and it is Z itself.
TEST(DefinePlaceholder, ShapesByArity) {
  struct Case {
    int arity;
    const char *term;
  } cases[] = {
      {0, "Z"},
      {1, "((\\ a) Z)"},
      {2, "((\\ a) ((\\ b) Z))"},
      {3, "((\\ a) ((\\ b) ((\\ c) Z)))"},
  };
  for (const Case &c : cases) {
    Value p = make_builtin_placeholder(c.arity);
    EXPECT_EQ(show(p), c.term);
    release_value(p);
  }
}

// Each marker adds one entry, so a line with several markers is repeated. Bracket texts hide
// backquotes but their newlines still count: in the fifth case three newlines come before the
// first marker outside the brackets, which gives 4, 4, 4.
TEST(DefinePlaceLines, BackquotesOutsideBracketTexts) {
  struct Case {
    const char *text;
    std::vector<int64_t> lines;
  } cases[] = {
      {"`a", {1}},
      {"a\n\n`b", {3}},
      {"[`]", {}},
      {"[a[`]b]`", {1}},
      {"[\n`\n]\n`x``", {4, 4, 4}},
      {"`\n`", {1, 2}},
  };
  for (const Case &c : cases) {
    PlaceLineSet lines;
    ByteString t = make_bytes(c.text);
    record_place_lines(t, lines);
    release_bytes(t);
    EXPECT_EQ(std::vector<int64_t>(lines.begin(), lines.end()), c.lines) << c.text;
  }
}

TEST_F(DefineTest, MainExpressionAndPlaceholders) {
  Outcome o = define("f x");
  EXPECT_EQ(o.kind, "check");
  EXPECT_EQ(o.say, "");
  // The extra entry is the main expression.
  EXPECT_EQ(definition_table().size(), PRELUDE_AND_BUILTINS + 1);
  EXPECT_EQ(entry(""), "(f x)");
  EXPECT_EQ(entry("cray"), "Z");
  EXPECT_EQ(entry("plus"), "((\\ a) ((\\ b) Z))");
  EXPECT_EQ(entry("getnameinfo"),
            "((\\ a) ((\\ b) ((\\ c) ((\\ d) ((\\ e) ((\\ f) ((\\ g) Z)))))))");
  // The placeholders go to the table alone, not to the snapshot.
  EXPECT_EQ(prelude_snapshot().size(), 52u);
  EXPECT_EQ(name_map_find_cstring(prelude_snapshot(), "plus"), nullptr);
}

// Passing over a piece is no error: the report stays "check" and the table grows only by the
// placeholders and the main expression, even where the text before the first comma is empty.
TEST_F(DefineTest, PiecesPassedOver) {
  // Trailing comma, bare name, applications, an operator, a non-operator in
  // brackets, an application as a name, a digit name, an empty piece.
  for (const char *text : {"main,", ",x", ",f x", ",a+b", ",[x]\\a", ",Ab\\1",
                           ",12\\1", ",,", ",f(x)\\1", ",\\1"}) {
    load_prelude();
    Outcome o = define(text);
    EXPECT_EQ(o.kind, "check") << text;
    EXPECT_EQ(definition_table().size(), PRELUDE_AND_BUILTINS + 1) << text;
  }
}

// A name in brackets is stored without them, and a repeated name keeps its last definition, so ff
// ends as 2. A missing body reads as the atom }. One-character names are fine as long as they are
// not lowercase letters.
TEST_F(DefineTest, AcceptedDefinitions) {
  struct Case {
    const char *text;
    const char *key;
    const char *term;
  } cases[] = {
      {",K\\a\\a", "K", "((\\ a) a)"},
      {",[+]\\a\\b\\a", "+", "((\\ a) ((\\ b) a))"},
      {",_\\1", "_", "1"},
      {",Q\\1", "Q", "1"},
      {",\t\\1", "\t", "1"},
      {",\x7f\\1", "\x7f", "1"},
      {",\xe9\\1", "\xe9", "1"},
      {",foo_bar\\x\\x y", "foo_bar", "((\\ x) (x y))"},
      {",ff\\1,ff\\2", "ff", "2"},
      {",ff\\", "ff", "}"},
  };
  for (const Case &c : cases) {
    load_prelude();
    Outcome o = define(c.text);
    EXPECT_EQ(o.kind, "check") << c.text;
    EXPECT_EQ(entry(c.key), c.term) << c.text;
  }
}

// A program may replace a prelude name, but only in the definition table; the snapshot still holds
// the prelude's own K.
TEST_F(DefineTest, PreludeReplacementKeepsSnapshot) {
  define(",K\\a\\a");
  EXPECT_EQ(entry("K"), "((\\ a) a)");
  NameValueEntry *k = name_map_find_cstring(prelude_snapshot(), "K");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(show(k->second), "((\\ a) ((\\ b) a))");
}

TEST_F(DefineTest, NoMemoForm) {
  Outcome o = define("0,fn()\\g");
  EXPECT_EQ(o.kind, "check");
  EXPECT_EQ(entry("fn"), "(I g)");
  EXPECT_TRUE(no_memo("fn"));

  load_prelude();
  define("0,fn()\\g,fn\\g");
  EXPECT_EQ(entry("fn"), "g");
  EXPECT_FALSE(no_memo("fn"));

  load_prelude();
  define("0,fn\\g,fn()\\h\\h");
  EXPECT_EQ(entry("fn"), "(I ((\\ h) h))");
  EXPECT_TRUE(no_memo("fn"));
  EXPECT_EQ(no_memo_set().size(), 1u);

  // A single letter is a local name in either form.
  load_prelude();
  o = define("0,f()\\g");
  EXPECT_EQ(o.kind, "lower");
  EXPECT_EQ(entry("f"), "<none>");
  EXPECT_FALSE(no_memo("f"));
}

// The last letter of vip, counted from a as 0, is the offset of the comma before the refused
// piece: in "main,x\1" that comma is at 4, hence e. The tip is the bare name, without brackets or
// ().
TEST_F(DefineTest, NameErrors) {
  struct Case {
    const char *text;
    Outcome report;
  } cases[] = {
      {"main,x\\1",
       {"Single lowercase letters (x) cannot be defined as global variables.",
        "lower", "____e", "x", ""}},
      {",x\\1",
       {"Single lowercase letters (x) cannot be defined as global variables.",
        "lower", "____a", "x", ""}},
      {",x()\\1",
       {"Single lowercase letters (x) cannot be defined as global variables.",
        "lower", "____a", "x", ""}},
      {",[\\]\\a\\a",
       {"Built in function [\\] cannot be re-defined.", "built", "____a", "\\",
        ""}},
      {",[{]\\a\\a",
       {"Built in function [{] cannot be re-defined.", "built", "____a", "{",
        ""}},
      {"1,ff\\2,plus\\a\\b\\a",
       {"Built in function [plus] cannot be re-defined.", "built", "____g",
        "plus", ""}},
      {"0,cray()\\1",
       {"Built in function [cray] cannot be re-defined.", "built", "____b",
        "cray", ""}},
  };
  for (const Case &c : cases) {
    load_prelude();
    Outcome o = define(c.text);
    EXPECT_EQ(o.say, c.report.say) << c.text;
    EXPECT_EQ(o.kind, c.report.kind) << c.text;
    EXPECT_EQ(o.vip, c.report.vip) << c.text;
    EXPECT_EQ(o.tip, c.report.tip) << c.text;
    EXPECT_EQ(o.way, c.report.way) << c.text;
  }
}

TEST_F(DefineTest, PositionIsInTheNormalisedText) {
  // "a  +  b ,\n  x\1" normalises to "a+b,x\1": the piece starts at 4.
  Outcome o = define("a  +  b ,\n  x\\1");
  EXPECT_EQ(o.kind, "lower");
  EXPECT_EQ(o.vip, "____d");
}

// Pieces are stored as they are reached and nothing is rolled back: ff is kept, x is refused, and
// gg is never reached. The kind is "lower" rather than "built" because plus comes after the stop.
TEST_F(DefineTest, FirstErrorStopsButEarlierDefinitionsStay) {
  Outcome o = define("0,ff\\1,x\\2,gg\\3,plus\\4");
  EXPECT_EQ(o.kind, "lower");
  EXPECT_EQ(entry("ff"), "1");
  EXPECT_EQ(entry("gg"), "<none>");
}

// The text is validated before the tables change, so not even the placeholders are added and the
// count stays at 52. That is why the second program needs no reload.
TEST_F(DefineTest, ValidationErrorDefinesNothing) {
  Outcome o = define("f(x],g\\1");
  EXPECT_EQ(o.kind, "match");
  EXPECT_EQ(o.say, "'(' at [____a] doesn't fit ']' at [____c].");
  EXPECT_EQ(definition_table().size(), 52u);
  o = define("g (a,b)");
  EXPECT_EQ(o.kind, "comma");
  EXPECT_EQ(o.say, "Comma at [____d] is not part of a valid call list.");
  EXPECT_EQ(definition_table().size(), 52u);
}

// Old text in a reused report must not survive a successful run, so two fields are filled
// beforehand and must come back empty.
TEST_F(DefineTest, ReportIsFreshOnSuccess) {
  ErrorReport report = make_error_report();
  set_report_field(report.say, make_bytes("stale"));
  set_report_field(report.way, make_bytes("stale"));
  define_program(report, make_bytes("1"));
  EXPECT_TRUE(report_is_check(report));
  EXPECT_EQ(report.say->length, 0);
  EXPECT_EQ(report.way->length, 0);
  destroy_error_report(report);
}

TEST_F(DefineTest, PlaceMarkersGetTheirLines) {
  // Main marker on line 2; a passed-over piece takes line 3; ff's on line 4;
  // the backquote inside the bracket text on line 4 is no marker.
  Outcome o = define("a\n`b,\n`c,\nff\\[`]`d");
  ASSERT_EQ(o.kind, "check");
  NameValueEntry *m = name_map_find_cstring(definition_table(), "");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(show(m->second), "(a (` b))");
  // The line number is kept in the backquote atom itself, which is the function part of (` b).
  EXPECT_EQ(node_aux(app_fun(app_arg(m->second))), 2u);
  NameValueEntry *f = name_map_find_cstring(definition_table(), "ff");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(show(f->second), "([`] (` d))");
  EXPECT_EQ(node_aux(app_fun(app_arg(f->second))), 4u);
}

TEST_F(DefineTest, MarkersOnOneLineInTextOrder) {
  Outcome o = define("`1+`2,\n\ngg\\`3");
  ASSERT_EQ(o.kind, "check");
  NameValueEntry *m = name_map_find_cstring(definition_table(), "");
  ASSERT_EQ(show(m->second), "((+ (` 1)) (` 2))");
  // The operator is outermost, so the first marker sits in the argument of the function part and
  // the second in the argument.
  EXPECT_EQ(node_aux(app_fun(app_arg(app_fun(m->second)))), 1u);
  EXPECT_EQ(node_aux(app_fun(app_arg(m->second))), 1u);
  NameValueEntry *g = name_map_find_cstring(definition_table(), "gg");
  EXPECT_EQ(node_aux(app_fun(g->second)), 3u);
}

// Parsing and storing must cope with a million calls in a row and a call with a million and one
// arguments.
TEST_F(DefineTest, MillionElementCallChain) {
  std::string chain = "f";
  for (int i = 0; i < 1000000; i++) chain += "(1)";
  chain += "`(2),gg\\h(";
  for (int i = 0; i < 1000000; i++) chain += "1,";
  chain += "`3)";
  Outcome o = define(chain);
  EXPECT_EQ(o.kind, "check");
  NameValueEntry *m = name_map_find_cstring(definition_table(), "");
  ASSERT_NE(m, nullptr);
  int64_t depth = 0;
  // Following function parts in a loop counts the nested calls without using stack for each one.
  for (Node *p = m->second; is_app(p); p = app_fun(p)) depth++;
  EXPECT_GE(depth, 1000000);
  EXPECT_NE(name_map_find_cstring(definition_table(), "gg"), nullptr);
}
