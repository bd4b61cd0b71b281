// Rewrite passes: binder forms, substitution, renaming, pair binders,
// place-marker numbering and finaliser removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/rewrite.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/map.h"
#include "runtime/node.h"

namespace {

// A small reader for fully written terms: "(f x y)" is ((f x) y); every
// other run of bytes without space or parenthesis is one atom.
struct TermReader {
  const std::string &s;
  size_t i = 0;
  void skip() {
    while (i < s.size() && s[i] == ' ') i++;
  }
  Value read() {
    skip();
    if (s[i] == '(') {
      i++;
      Value t = read();
      skip();
      while (s[i] != ')') {
        t = make_application(t, read());
        skip();
      }
      i++;
      return t;
    }
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '(' && s[i] != ')') i++;
    return atom_of_bytes(make_bytes_from(s.data() + start, (int64_t)(i - start)));
  }
};

Value term(const std::string &text) {
  TermReader r{text};
  return r.read();
}

// Fully parenthesised text: (f x) for every application.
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

// Annotation looks global names up in the DefinitionTable: the binder
// heads and the few capitals used here get placeholders.
class RewriteTest : public ::testing::Test {
protected:
  std::vector<const char *> added;
  void SetUp() override {
    for (const char *name : {"\\", "{", "K", "H", "V", "U", "todo"}) {
      if (!name_map_find_cstring(definition_table(), name)) {
        name_value_map_set(definition_table(), make_bytes(name),
                           make_atom_value("Z"));
        added.push_back(name);
      }
    }
  }
  void TearDown() override {
    for (const char *name : added)
      name_value_map_erase(definition_table(), make_bytes(name));
  }
};

std::string show_and_release(Value v) {
  std::string s = show(v);
  release_value(v);
  return s;
}

// A left-nested chain (((a 1) 1) ... 1) of n applications.
Value left_chain(const char *head, int64_t n) {
  Value t = make_atom_value(head);
  for (int64_t i = 0; i < n; i++) t = make_application(t, make_atom_value("1"));
  return t;
}

// A right-nested chain (1 (1 (... (1 tail)))) of n applications.
Value right_chain(const char *tail, int64_t n) {
  Value t = make_atom_value(tail);
  for (int64_t i = 0; i < n; i++) t = make_application(make_atom_value("1"), t);
  return t;
}

} // namespace

// ------------------------------------------------------------ binder_kind

TEST_F(RewriteTest, BinderKindCases) {
  struct Case {
    const char *text;
    char kind;
  } cases[] = {
      {"((\\ x) b)", 'u'},
      {"((\\ (x y)) b)", 'u'},
      {"({ x e b)", 'i'},
      {"(\\ x)", 'o'},        // partial lambda
      {"({ x e)", 'o'},       // let without its body
      {"\\", 'o'},            // an atom
      {"x", 'o'},
      {"(K x e b)", 'o'},     // innermost head another atom
      {"({x x e b)", 'o'},    // text must be exactly "{"
      {"((\\x y) b)", 'o'},   // text must be exactly the backslash
      {"((f x) b)", 'o'},
      {"(((\\ x) y) b)", 'o'},
  };
  for (const Case &c : cases) {
    Value t = term(c.text);
    EXPECT_EQ(binder_kind_of(t), c.kind) << c.text;
    EXPECT_EQ(binder_kind(t), c.kind) << c.text;
  }
}

// ------------------------------------------------------------ substitute

TEST_F(RewriteTest, SubstituteCases) {
  struct Case {
    const char *text;
    char letter;
    const char *value;
    const char *expected;
  } cases[] = {
      {"a", 'a', "1", "1"},
      {"b", 'a', "1", "b"},
      {"(a b)", 'a', "1", "(1 b)"},
      {"(a (b a))", 'a', "[x]", "([x] (b [x]))"},
      {"((\\ b) (a b))", 'a', "1", "((\\ b) (1 b))"},
      {"((\\ a) a)", 'a', "1", "((\\ a) a)"},
      // A let binding the same letter: the value sees the outer a, the
      // body does not.
      {"({ a a (a a))", 'a', "1", "((({ a) 1) (a a))"},
      {"({ b a (a b))", 'a', "1", "((({ b) 1) (1 b))"},
      {"({ b c (a b))", 'a', "1", "((({ b) c) (1 b))"},
      // An application binder binds both its letters for annotation.
      {"({ (a b) c (a b))", 'a', "1", "((({ (a b)) c) (a b))"},
      {"(a [x])", 'a', "2", "(2 [x])"},
      {"(z (y (x a)))", 'a', "(K 1)", "(z (y (x (K 1))))"},
  };
  for (const Case &c : cases) {
    Value r = substitute(term(c.text), term(c.value), (uint8_t)c.letter);
    EXPECT_EQ(show_and_release(r), c.expected) << c.text;
  }
}

TEST_F(RewriteTest, SubstituteSharesUnchangedNodes) {
  Value t = term("((a b) (c d))");
  Node *right = app_arg(t);
  Value r = substitute(copy_value(t), make_atom_value("1"), 'a');
  EXPECT_NE(r, t);
  EXPECT_EQ(app_arg(r), right);
  EXPECT_EQ(show(r), "((1 b) (c d))");
  release_value(r);

  // Not free: the very same node comes back.
  Value same = substitute(copy_value(t), make_atom_value("1"), 'e');
  EXPECT_EQ(same, t);
  release_value(same);

  // The binder heads of lambdas and lets are shared.
  Value lambda = term("((\\ b) (a b))");
  Value rl = substitute(copy_value(lambda), make_atom_value("1"), 'a');
  EXPECT_EQ(app_fun(rl), app_fun(lambda));
  Value let = term("({ a a (a a))");
  Value rt = substitute(copy_value(let), make_atom_value("1"), 'a');
  EXPECT_EQ(app_fun(app_fun(rt)), app_fun(app_fun(let)));
  EXPECT_EQ(app_arg(rt), app_arg(let)); // the body that binds a itself
  EXPECT_NE(app_fun(rt), app_fun(let));
  release_value(rl);
  release_value(rt);
  release_value(lambda);
  release_value(let);
  release_value(t);
}

TEST_F(RewriteTest, SubstituteIntoMillionLevelChains) {
  const int64_t n = 1000000;
  Value left = substitute(left_chain("a", n), make_atom_value("7"), 'a');
  Node *p = left;
  int64_t depth = 0;
  while (is_app(p)) {
    p = app_fun(p);
    depth++;
  }
  EXPECT_EQ(depth, n);
  EXPECT_EQ(show(p), "7");
  release_value(left);

  Value right = substitute(right_chain("a", n), make_atom_value("7"), 'a');
  p = right;
  while (is_app(p)) p = app_arg(p);
  EXPECT_EQ(show(p), "7");
  release_value(right);
}

// Several letters in one walk give what one substitute per letter gives,
// in either order, and share the same unchanged nodes.
TEST_F(RewriteTest, SubstituteLettersMatchesOneLetterAtATime) {
  const char *texts[] = {
      "(a b)",
      "((a (c d)) (b b))",
      "((\\ b) (a b))",            // b bound inside: only a is put in
      "({ a b (a b))",              // a let binding a: its body keeps a
      "({ b a ({ a b (a b c)))",    // lets nested, each binding one
      "((\\ c) ({ d (a c) (b d)))",
      "(x (y z))",                  // none of the letters: the term itself
      "({ (a b) c (a b))",          // application binder reads as empty
  };
  for (const char *text : texts) {
    Value t = term(text);
    annotate_in_place(t);
    Value one = make_atom_value("1"), two = term("(K 2)");
    annotate_in_place(one); // values are in normal form, so annotated
    annotate_in_place(two);
    Node *values[26] = {};
    values[0] = one;
    values[1] = two;
    Value both = substitute_letters(t, values, 0x3);
    Value ab = substitute(substitute(copy_value(t), copy_value(one), 'a'), copy_value(two), 'b');
    Value ba = substitute(substitute(copy_value(t), copy_value(two), 'b'), copy_value(one), 'a');
    EXPECT_EQ(show(both), show(ab)) << text;
    EXPECT_EQ(show(both), show(ba)) << text;
    EXPECT_EQ(node_free_variables(both), node_free_variables(ab)) << text;
    EXPECT_EQ(node_tag(both), node_tag(ab)) << text; // annotated as made
    if (!(node_free_variables(t) & 0x3)) {
      EXPECT_EQ(both, t) << text;
    }
    if (is_app(both) && is_app(ab)) {
      // Unchanged parts are the input's own nodes in both results.
      EXPECT_EQ(app_arg(both) == app_arg(t), app_arg(ab) == app_arg(t)) << text;
      EXPECT_EQ(app_fun(both) == app_fun(t), app_fun(ab) == app_fun(t)) << text;
    }
    for (Value v : {both, ab, ba, one, two, t}) release_value(v);
  }
}

TEST_F(RewriteTest, SubstituteLettersIntoMillionLevelChain) {
  // Past the walk's native depth the explicit-stack substitution goes on.
  const int64_t n = 1000000;
  Value chain = make_atom_value("a");
  for (int64_t i = 0; i < n; i++) chain = make_application(make_atom_value("b"), chain);
  Node *values[26] = {};
  values[0] = make_atom_value("7");
  values[1] = make_atom_value("8");
  annotate_in_place(values[0]);
  annotate_in_place(values[1]);
  Value r = substitute_letters(chain, values, 0x3);
  Node *p = r;
  int64_t depth = 0;
  while (is_app(p)) {
    EXPECT_EQ(show(app_fun(p)), "8");
    if (show(app_fun(p)) != "8") break;
    p = app_arg(p);
    depth++;
  }
  EXPECT_EQ(depth, n);
  EXPECT_EQ(show(p), "7");
  for (Value v : {r, chain, values[0], values[1]}) release_value(v);
}

// ------------------------------------------------------------ rename_binder

TEST_F(RewriteTest, RenameBinderCases) {
  struct Case {
    const char *text;
    const char *name;
    char letter;
    const char *expected;
  } cases[] = {
      {"((\\ foo) (foo x))", "foo", 'a', "((\\ a) (a x))"},
      // The name as a binder and, outside that binder, as a global name.
      {"(foo ((\\ foo) foo))", "foo", 'b', "(b ((\\ b) b))"},
      {"({ foo foo foo)", "foo", 'c', "((({ c) c) c)"},
      // A binder that is not renamed still comes out normalised.
      {"((\\ [+]) (+ 1))", "zz", 'a', "((\\ +) (+ 1))"},
      {"((\\ [+]) (+ [+]))", "+", 'b', "((\\ b) (b [+]))"},
      // A binder an earlier renaming left as the key "+" is renamed too.
      {"((\\ +) (+ 1))", "+", 'c', "((\\ c) (c 1))"},
      {"({ + K (+ H))", "+", 'd', "((({ d) K) (d H))"},
      {"((\\ x) ((\\ foo) (x foo)))", "foo", 'y',
       "((\\ x) ((\\ y) (x y)))"},
      {"(fo foox foo)", "foo", 'd', "((fo foox) d)"},
  };
  for (const Case &c : cases) {
    Value r = rename_binder(term(c.text), make_bytes(c.name), (uint8_t)c.letter);
    EXPECT_EQ(show_and_release(r), c.expected) << c.text;
  }
}

TEST_F(RewriteTest, RenameBinderMakesNewBinderAtoms) {
  Value t = term("((\\ x) (y z))");
  Value r = rename_binder(copy_value(t), make_bytes("foo"), 'a');
  EXPECT_EQ(show(r), "((\\ x) (y z))");
  EXPECT_NE(r, t);
  EXPECT_NE(app_fun(app_fun(r)), app_fun(app_fun(t))); // new "\" atom
  EXPECT_NE(app_arg(app_fun(r)), app_arg(app_fun(t))); // new binder atom
  EXPECT_EQ(app_fun(app_arg(r)), app_fun(app_arg(t))); // other atoms stay
  release_value(r);
  release_value(t);
}

TEST_F(RewriteTest, RenameDeepChain) {
  Value r = rename_binder(left_chain("foo", 1000000), make_bytes("foo"), 'q');
  Node *p = r;
  while (is_app(p)) p = app_fun(p);
  EXPECT_EQ(show(p), "q");
  release_value(r);
}

// ------------------------------------------------------------ pair binders

TEST_F(RewriteTest, ExpandPairBinderCases) {
  struct Case {
    const char *text;
    const char *expected;
  } cases[] = {
      {"({ (a b) e a)",
       "((({ b) e) ((({ a) (b K)) ((({ b) (b H)) a)))"},
      // A second name that is not definable: left for the funky check.
      {"({ (a 1) e a)", "((({ (a 1)) e) a)"},
      {"({ ((a b) c) e a)", "((({ ((a b) c)) e) a)"},
      {"({ a e a)", "((({ a) e) a)"},
      // The body reference is normalised, the binder is not.
      {"({ (a [+]) e a)",
       "((({ [+]) e) ((({ a) (+ K)) ((({ [+]) (+ H)) a)))"},
      // Pair lets inside the value and inside the body.
      {"(f ({ (x y) ({ (p q) 1 p) y))",
       "(f ((({ y) ((({ q) 1) ((({ p) (q K)) ((({ q) (q H)) p))))"
       " ((({ x) (y K)) ((({ y) (y H)) y))))"},
  };
  for (const Case &c : cases) {
    Value r = expand_pair_binders(term(c.text));
    EXPECT_EQ(show_and_release(r), c.expected) << c.text;
  }
}

TEST_F(RewriteTest, ExpandRebuildsEveryApplication) {
  Value atom = make_atom_value("x");
  Value same = expand_pair_binders(copy_value(atom));
  EXPECT_EQ(same, atom);
  release_value(same);
  release_value(atom);

  Value t = term("((f x) y)");
  Value r = expand_pair_binders(copy_value(t));
  EXPECT_NE(r, t);
  EXPECT_NE(app_fun(r), app_fun(t));
  EXPECT_EQ(app_arg(r), app_arg(t));
  release_value(r);
  release_value(t);

  Value deep = expand_pair_binders(right_chain("x", 1000000));
  release_value(deep);
}

// ------------------------------------------------------------ place markers

TEST_F(RewriteTest, NumberPlaceMarkersInPrefixOrder) {
  // ((f (` x)) (` ((` y) z))): markers in the order first, second, third.
  Value t = term("((f (` x)) (` ((` y) z)))");
  Node *first = app_fun(app_arg(app_fun(t)));
  Node *second = app_fun(app_arg(t));
  Node *third = app_fun(app_fun(app_arg(app_arg(t))));
  uint8_t tag = node_tag(first);
  uint32_t refs = node_refs(first);
  PlaceLineSet lines = {7, 3, 3, 9};
  number_place_markers(copy_value(t), lines);
  EXPECT_EQ(node_aux(first), 3u);
  EXPECT_EQ(node_aux(second), 3u);
  EXPECT_EQ(node_aux(third), 7u);
  EXPECT_EQ(node_tag(first), tag);
  EXPECT_EQ(node_refs(first), refs);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(*lines.begin(), 9);
  release_value(t);
}

TEST_F(RewriteTest, NumberPlaceMarkersKeepsLowBits) {
  Value t = term("(` x)");
  PlaceLineSet lines = {(int64_t(1) << 26) + 5};
  number_place_markers(copy_value(t), lines);
  EXPECT_EQ(node_aux(app_fun(t)), 5u);
  EXPECT_TRUE(lines.empty());
  release_value(t);

  PlaceLineSet none;
  Value plain = term("(f (x y))");
  number_place_markers(plain, none);

  Value deep = left_chain("`", 1000000);
  PlaceLineSet one = {42};
  number_place_markers(copy_value(deep), one);
  Node *p = deep;
  while (is_app(p)) p = app_fun(p);
  EXPECT_EQ(node_aux(p), 42u);
  release_value(deep);
}

TEST_F(RewriteTest, MarkerWithoutLineIsFatal) {
  EXPECT_DEATH(
      {
        PlaceLineSet none;
        number_place_markers(term("(` x)"), none);
      },
      "ASSERTION FAILED:language/rewrite\\.cpp:[0-9]+\n");
}

// ------------------------------------------------------------ defuse_todo

TEST_F(RewriteTest, DefuseWithoutFinalisersReturnsTheSameNode) {
  Value t = term("(V 1 (V 2 (todo 3)))"); // (todo 3) is not pending
  Value r = defuse_todo(copy_value(t));
  EXPECT_EQ(r, t);
  release_value(r);
  release_value(t);
  Value a = make_atom_value("todo");
  Value ra = defuse_todo(copy_value(a));
  EXPECT_EQ(ra, a);
  release_value(ra);
  release_value(a);
}

TEST_F(RewriteTest, DefuseReplacesFinaliserInsideList) {
  // ((V 1) ((V ((todo 2) 3)) K)): the spine above the finaliser is copied.
  Value t = term("(V 1 (V (todo 2 3) K))");
  Value r = defuse_todo(copy_value(t));
  EXPECT_EQ(show(r), "((V 1) ((V Z) K))");
  EXPECT_NE(r, t);
  EXPECT_EQ(app_fun(r), app_fun(t));                   // (V 1) shared
  EXPECT_NE(app_arg(r), app_arg(t));                   // copied
  EXPECT_EQ(app_arg(app_arg(r)), app_arg(app_arg(t))); // K shared
  release_value(r);
  release_value(t);

  Value outer = defuse_todo(term("(todo 1 2 3)"));
  EXPECT_EQ(show_and_release(outer), "(Z 3)");
}

TEST_F(RewriteTest, DefuseDeepList) {
  // A million-cell list whose last element is a pending finaliser.
  Value list = make_atom_value("K");
  list = make_application(
      make_application(make_atom_value("V"),
                       make_application(make_application(make_atom_value("todo"),
                                                         make_atom_value("1")),
                                        make_atom_value("2"))),
      list);
  for (int i = 0; i < 1000000; i++)
    list = make_application(
        make_application(make_atom_value("V"), make_atom_value("1")), list);
  Value r = defuse_todo(list);
  Node *p = r;
  for (int i = 0; i < 1000000; i++) p = app_arg(p);
  EXPECT_EQ(show(p), "((V Z) K)");
  release_value(r);
}
