// Program checker: the reports of each check, the reachability order, the
// taint cleanup, binder renaming, the order of the local check before
// check-time evaluation, and terms of great depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/show.h"
#include "language/check.h"
#include "language/define.h"
#include "language/layout.h"
#include "language/prelude.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/map.h"
#include "runtime/node.h"
#include "runtime/report.h"

namespace {

// Fully parenthesised form of a term, without looking at annotations.
std::string show(const Node *root) {
  std::string out;
  struct Item {
    const Node *n;
    int close; // 0 visit, 1 write " ", 2 write ")"
  };
  std::vector<Item> stack{{root, 0}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (it.close == 1) {
      out += ' ';
    } else if (it.close == 2) {
      out += ')';
    } else if (is_atom(it.n)) {
      out += (const char *)atom_chars(it.n);
    } else {
      out += '(';
      stack.push_back({nullptr, 2});
      stack.push_back({app_arg(it.n), 0});
      stack.push_back({nullptr, 1});
      stack.push_back({app_fun(it.n), 0});
    }
  }
  return out;
}

std::string text_of(const ByteString &b) {
  return std::string((const char *)b->data, (size_t)b->length);
}

ByteString bytes_of(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

Node *definition(const std::string &key) {
  NameValueEntry *e = name_map_find(definition_table(), bytes_of(key));
  return e ? e->second : nullptr;
}

std::string entry(const std::string &key) {
  Node *v = definition(key);
  return v ? show(v) : "<none>";
}

struct Outcome {
  std::string say, kind, vip, tip, way;
};

Outcome outcome_of(const ErrorReport &r) {
  return {text_of(r.say), text_of(r.kind), text_of(r.vip), text_of(r.tip),
          text_of(r.way)};
}

class CheckTest : public ::testing::Test {
protected:
  void SetUp() override { load_prelude(); }
  void TearDown() override {
    reset_global_tables();
    destroy_intern_table();
  }

  // Defines the program as the entry does; the definition must succeed.
  void define(const std::string &program) {
    ErrorReport report = make_error_report();
    define_program(report, bytes_of(program));
    ASSERT_EQ(text_of(report.kind), "check") << text_of(report.say);
    destroy_error_report(report);
  }

  Outcome compile() {
    ErrorReport report = make_error_report();
    compile_program(report);
    Outcome o = outcome_of(report);
    destroy_error_report(report);
    return o;
  }

  Outcome check(const std::string &program) {
    define(program);
    return compile();
  }
};

// ------------------------------------------------------------ reports

struct ReportCase {
  const char *program;
  Outcome want;
};

TEST_F(CheckTest, ReportsOfEachCheck) {
  const ReportCase cases[] = {
      // An undefined name in the main expression: the referrer is TOP.
      {"foo 1", {"Alive function TOP references undefined foo.", "alive",
                 "TOP", "foo", ""}},
      // Smallest pending name first: alph before zeta.
      {"zeta alph,alph\\beta",
       {"Alive function alph references undefined beta.", "alive", "alph",
        "beta", ""}},
      // The referrer is the last definition expanded before the name.
      {"bb cc,bb\\xx,cc\\xx",
       {"Alive function cc references undefined xx.", "alive", "cc", "xx",
        ""}},
      // A free letter in a reachable definition is undefined, not local.
      {"fn 1,fn\\y",
       {"Alive function fn references undefined y.", "alive", "fn", "y", ""}},
      // Eleven leading lambdas in a definition never reached.
      {"1,fn\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\a",
       {"Arity of function fn may not exceed ten.", "arity", "fn", "", ""}},
      // ... and in the main expression: an empty name.
      {"a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\a",
       {"Arity of function  may not exceed ten.", "arity", "", "", ""}},
      // A binder used as a global name outside its scope is renamed there
      // too, which leaves a free letter.
      {"fn 1,fn\\x\\foo(foo\\x),foo\\1",
       {"Local variable a unbound in function fn.", "local", "fn", "a", ""}},
      {"foo(foo\\1),foo\\1",
       {"Local variable a unbound.", "local", "", "a", ""}},
  };
  for (const ReportCase &c : cases) {
    SCOPED_TRACE(c.program);
    Outcome o = check(c.program);
    EXPECT_EQ(o.say, c.want.say);
    EXPECT_EQ(o.kind, c.want.kind);
    EXPECT_EQ(o.vip, c.want.vip);
    EXPECT_EQ(o.tip, c.want.tip);
    EXPECT_EQ(o.way, "");
    TearDown();
    SetUp();
  }
}

TEST_F(CheckTest, TenLeadingLambdasPass) {
  Outcome o = check("1,fn\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\a");
  EXPECT_EQ(o.kind, "check") << o.say;
}

TEST_F(CheckTest, FunkyBinderReportsTheWholeForm) {
  // A number binder in a definition and in the main expression.
  Outcome o = check("1,fn\\3\\x");
  ByteString shown = show_value(
      make_application(make_application(make_atom_value("\\"), make_atom_value("3")),
                       make_atom_value("x")));
  std::string s = text_of(shown);
  release_bytes(shown);
  EXPECT_EQ(o.kind, "funky");
  EXPECT_EQ(o.say, "Funky key in expression " + s + " in function fn.");
  EXPECT_EQ(o.vip, "fn");
  EXPECT_EQ(o.tip, s);

  TearDown();
  SetUp();
  o = check("2\\x");
  EXPECT_EQ(o.kind, "funky");
  EXPECT_EQ(o.vip, "");
  EXPECT_EQ(o.say.rfind("Funky key in expression ", 0), 0u);
  EXPECT_EQ(o.say.back(), '.');
  EXPECT_EQ(o.say.find(" in function "), std::string::npos);
}

TEST_F(CheckTest, PairBindersAreExpandedBeforeTheFunkyCheck) {
  // (a b) is a pair of names: expanded into three lets.
  EXPECT_EQ(check("a b{V 1 2}a").kind, "check");
  TearDown();
  SetUp();
  // (a 3) is no pair of names: the let is an offender.
  EXPECT_EQ(check("a 3{V 1 2}a").kind, "funky");
}

TEST_F(CheckTest, TwentySixBindersPassTwentySevenFail) {
  std::string lets;
  for (char c = 'a'; c <= 'z'; c++) lets += std::string(1, c) + "{1}";
  EXPECT_EQ(check("1,fn\\" + lets + "a").kind, "check");
  TearDown();
  SetUp();
  Outcome o = check("1,fn\\foo{1}" + lets + "foo");
  EXPECT_EQ(o.kind, "place");
  EXPECT_EQ(o.say, "Place error in function fn.");
  EXPECT_EQ(o.vip, "fn");
  EXPECT_EQ(o.tip, "");
  TearDown();
  SetUp();
  o = check("foo{1}" + lets + "foo");
  EXPECT_EQ(o.kind, "place");
  EXPECT_EQ(o.say, "Place error.");
  EXPECT_EQ(o.vip, "");
}

// ------------------------------------------------------------ rewrites

TEST_F(CheckTest, RenamesNonLetterBindersToFreeLetters) {
  // foo takes the first letter not bound already; [+] renames every "+".
  define("1,fn\\a\\foo\\a foo,gn\\[+]\\1+2");
  EXPECT_EQ(compile().kind, "check");
  EXPECT_EQ(entry("fn"), "((\\ a) ((\\ b) (a b)))");
  EXPECT_EQ(entry("gn"), "((\\ a) ((a 1) 2))");
}

TEST_F(CheckTest, OperatorBinderAfterAnotherNonLetterBinder) {
  // "I" is renamed first and leaves the binder "[+]" normalised to "+";
  // the renaming of "+" then takes that binder along. As a pair binder,
  // the second name is bound by two of the three lets.
  const struct {
    const char *program;
    const char *fn;
  } cases[] = {
      {"1,fn\\I\\[+]\\I+2", "((\\ a) ((\\ b) ((b a) 2)))"},
      {"1,fn\\I{K}[+]{K}9", "((({ a) K) ((({ b) K) 9))"},
      {"1,fn\\(I [+]){K}9",
       "((({ b) K) ((({ a) (b K)) ((({ b) (b H)) 9)))"},
      {"1,fn\\(I [~]){K}9",
       "((({ b) K) ((({ a) (b K)) ((({ b) (b H)) 9)))"},
      // "[*]" sorts before "[=]": it takes the first letter.
      {"1,fn\\([=] [*]){K}9",
       "((({ a) K) ((({ b) (a K)) ((({ a) (a H)) 9)))"},
  };
  for (const auto &c : cases) {
    define(c.program);
    EXPECT_EQ(compile().kind, "check") << c.program;
    EXPECT_EQ(entry("fn"), c.fn) << c.program;
    TearDown();
    SetUp();
  }
}

TEST_F(CheckTest, LayoutTableReplacesTheProgramsUnderscore) {
  define("1,_\\2");
  ASSERT_EQ(compile().kind, "check");
  Node *v = definition("_");
  ASSERT_NE(v, nullptr);
  ByteString want = struct_layout_text();
  EXPECT_EQ(show(v), text_of(want));
  release_bytes(want);
}

TEST_F(CheckTest, DefinitionsAreInternedAndAnnotated) {
  define("1,fn\\x\\x 7 7,gn\\7");
  ASSERT_EQ(compile().kind, "check");
  Node *f = definition("fn"), *g = definition("gn");
  // The two 7s of f and the 7 of g are one node.
  EXPECT_EQ(app_arg(app_arg(f)), g);
  EXPECT_EQ(app_arg(app_fun(app_arg(f))), g);
  EXPECT_TRUE(node_is_annotated(f));
  EXPECT_TRUE(node_is_annotated(definition("")));
}

TEST_F(CheckTest, EqualSubtermsAreOneNodeWhereverTheyStand) {
  // The same subterm under new nodes on both sides, deep in a long chain,
  // in another definition, and as a whole definition: one node each time.
  std::string chain = "0";
  for (int i = 0; i < 2000; i++) chain += "+1";
  define("1,an\\(zz(yy 3 4)) + (ww(yy 3 4)),bn\\yy 3 4,cn\\" + chain +
         ",dn\\" + chain + "+2,zz\\x\\x,ww\\x\\x,yy\\x\\y\\x");
  ASSERT_EQ(compile().kind, "check");
  Node *a = definition("an"), *b = definition("bn");
  // an is ((+ (zz Y)) (ww Y)), bn is Y.
  EXPECT_EQ(app_arg(app_arg(app_fun(a))), b);
  EXPECT_EQ(app_arg(app_arg(a)), b);
  // dn is ((+ cn) 2).
  EXPECT_EQ(app_arg(app_fun(definition("dn"))), definition("cn"));
}

// ------------------------------------------------------------ taint cleanup

TEST_F(CheckTest, TaintCleanupErasesAndRestores) {
  define("1,gn\\nope,hn\\gn 1,K\\nope,qn\\w,shut\\2,un\\A");
  ASSERT_EQ(compile().kind, "check");
  EXPECT_EQ(entry("gn"), "<none>");  // mentions an undefined name
  EXPECT_EQ(entry("hn"), "<none>");  // mentions g
  EXPECT_EQ(entry("qn"), "<none>");  // a free local letter
  EXPECT_EQ(entry("K"), "((\\ a) ((\\ b) a))"); // the prelude's K again
  EXPECT_EQ(entry("shut"), "2");    // never reached, but sound
  // A mentions K: it is restored too, and u, which mentions A, goes.
  EXPECT_EQ(entry("A"), "((\\ a) ((a S) ((B K) K)))");
  EXPECT_EQ(entry("un"), "<none>");
  EXPECT_TRUE(prelude_snapshot().empty());
}

TEST_F(CheckTest, TaintCleanupKeepsBuiltinPlaceholders) {
  // Z mentions an undefined name: everything that mentions Z is tainted,
  // but the builtin placeholders (all of them mention Z) stay.
  define("1,Z\\nope,pn\\plus,zn\\Z 1");
  ASSERT_EQ(compile().kind, "check");
  EXPECT_EQ(entry("Z"), "((\\ a) Z)");
  EXPECT_EQ(entry("plus"), "((\\ a) ((\\ b) Z))");
  EXPECT_EQ(entry("+"), "plus");
  EXPECT_EQ(entry("pn"), "plus");
  EXPECT_EQ(entry("zn"), "<none>");
}

TEST_F(CheckTest, NulLiteralIsData) {
  // The NUL byte reads as the empty array, which is never an undefined name.
  define(std::string("I \0", 3) + ",fn\\K" + std::string("\0", 1));
  Outcome o = compile();
  EXPECT_EQ(o.kind, "check") << o.say;
  EXPECT_NE(entry("fn"), "<none>");
}

// ------------------------------------------------------------ evaluation

TEST_F(CheckTest, ClosedMarkersAreEvaluated) {
  define("`(K 1 2)");
  ASSERT_EQ(compile().kind, "check");
  EXPECT_EQ(entry(""), "1");
}

TEST_F(CheckTest, LocalCheckRunsBeforeMarkersAreEvaluated) {
  // The closed marker in the main expression reaches g, which is open
  // after renaming: the local check stops the run before any evaluation.
  define("`gn,gn\\foo(foo\\1),foo\\2");
  Outcome o = compile();
  EXPECT_EQ(o.kind, "local");
  EXPECT_EQ(o.say, "Local variable a unbound in function gn.");
  EXPECT_NE(entry("").find('`'), std::string::npos); // not evaluated
}

// ------------------------------------------------------------ find_funky_key

TEST_F(CheckTest, FindFunkyKeyOrder) {
  auto atom = [](const char *s) { return make_atom_value(s); };
  auto app = [](Value f, Value x) { return make_application(f, x); };
  auto lam = [&](Value y, Value b) { return app(app(atom("\\"), y), b); };
  auto let = [&](Value y, Value e, Value b) {
    return app(app(app(atom("{"), y), e), b);
  };

  // No offender: the empty atom.
  Value r = find_funky_key(lam(atom("x"), let(atom("foo"), atom("1"), atom("x"))));
  EXPECT_TRUE(is_atom(r));
  EXPECT_EQ(atom_length_of(r), 0);
  release_value(r);

  // The value of a let is searched before its body.
  Value first = lam(atom("1"), atom("x"));
  Value second = lam(atom("2"), atom("x"));
  Value t = let(atom("y"), copy_value(first), copy_value(second));
  r = find_funky_key(t);
  EXPECT_EQ(r, first);
  release_value(r);

  // In ((g y) x), g an atom, y comes before x.
  t = app(app(atom("f"), copy_value(second)), copy_value(first));
  r = find_funky_key(t);
  EXPECT_EQ(r, second);
  release_value(r);

  // An application binder is an offender; so is a let with a number.
  Value pair = lam(app(atom("a"), atom("b")), atom("a"));
  r = find_funky_key(app(atom("I"), copy_value(pair)));
  EXPECT_EQ(r, pair);
  release_value(r);
  Value bad_let = let(atom("7"), atom("1"), atom("1"));
  r = find_funky_key(app(app(app(atom("x"), atom("y")), atom("z")), copy_value(bad_let)));
  EXPECT_EQ(r, bad_let);
  release_value(r);

  // A bracket text of one operator character is a definable binder.
  r = find_funky_key(lam(atom("[+]"), atom("+")));
  EXPECT_TRUE(is_atom(r));
  release_value(r);

  release_value(first);
  release_value(second);
  release_value(pair);
  release_value(bad_let);
}

// ------------------------------------------------------------ depth

TEST_F(CheckTest, MillionElementChainsCheck) {
  define("1,deep\\1,wide\\1");
  const int N = 1000000;
  // (I (I (... (I 1)))): a chain in argument parts.
  Value deep = make_atom_value("1");
  for (int i = 0; i < N; i++) deep = make_application(make_atom_value("I"), deep);
  // ((((K 1) 1) 1) ... 1) with a lambda inside: a chain in function parts.
  Value wide = make_application(make_atom_value("K"),
                                make_application(make_application(make_atom_value("\\"),
                                                                  make_atom_value("foo")),
                                                 make_atom_value("foo")));
  for (int i = 0; i < N; i++) wide = make_application(wide, make_atom_value("1"));
  name_value_map_set(definition_table(), make_bytes("deep"), deep);
  name_value_map_set(definition_table(), make_bytes("wide"), wide);
  Outcome o = compile();
  EXPECT_EQ(o.kind, "check") << o.say;
}

TEST_F(CheckTest, MillionElementChainFailsFunky) {
  define("1,deep\\1");
  Value deep = make_application(make_application(make_atom_value("\\"), make_atom_value("9")),
                                make_atom_value("1"));
  for (int i = 0; i < 1000000; i++) deep = make_application(make_atom_value("I"), deep);
  name_value_map_set(definition_table(), make_bytes("deep"), deep);
  Outcome o = compile();
  EXPECT_EQ(o.kind, "funky");
  EXPECT_EQ(o.vip, "deep");
}

} // namespace
