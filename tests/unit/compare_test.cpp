// The four relations across kinds, checked against a table, the order of
// the kinds, a literal model of the array rules on random nested arrays,
// deep inputs, and the boolean readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kinds/compare.h"
#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "language/prelude.h"
#include "language/define.h"
#include "runtime/intern.h"

namespace {

// Tests the relations same, diff, less and gteq by turning each answer into a letter: K for yes, H
// for no, Z for no boolean answer. The helper relations() joins the four letters into one string,
// which the tables compare with fixed text. For arrays, a recursive model works out the expected
// letters and is run against the real relations on random nested arrays. Values are reference
// counted: builders and relations take over the references they are given, so a test passes copies
// of whatever it still needs and releases its own at the end.
Value A(const char *t) { return make_atom_value(t); }
Value P(Value f, Value x) { return make_application(f, x); }
Value R(double d) { return make_real(d); }
Value post_of(const std::string &s) {
  return make_post(make_bytes_from(s.data(), (int64_t)s.size()));
}
// A NumberList of the bits, outermost first ('1' K, '0' H), ending in K.
Value number_list(const char *bits) {
  Value r = A("K");
  // Built from the last bit outward, so that the first bit ends up outermost: "01" becomes ((J H)
  // ((J K) K)).
  for (int i = (int)strlen(bits) - 1; i >= 0; i--)
    r = P(P(A("J"), A(bits[i] == '1' ? "K" : "H")), r);
  return r;
}
// Takes over the references in the vector. A null element leaves its slot unset, which is how the
// tests make arrays with gaps.
Value cray_of(std::vector<Value> elements) {
  Value c = make_empty_cray((int64_t)elements.size());
  for (size_t i = 0; i < elements.size(); i++)
    if (elements[i]) set_cray_slot(c, (int64_t)i, elements[i]);
  return c;
}

// Consumes v and reads just its first character. A value that is no atom is recorded as a failure,
// but the read below still goes ahead.
char letter(Value v) {
  EXPECT_TRUE(is_atom(v));
  char c = (char)atom_chars(v)[0];
  release_value(v);
  return c;
}

// "same diff less gteq" of a and b, both kept.
std::string relations(const Value &a, const Value &b) {
  std::string r;
  // copy_value adds a reference to the same node and does not clone it. Passing one value as both
  // a and b therefore tests a node against itself.
  r += letter(compare_same(copy_value(a), copy_value(b)));
  r += ' ';
  r += letter(compare_diff(copy_value(a), copy_value(b)));
  r += ' ';
  r += letter(compare_less(copy_value(a), copy_value(b)));
  r += ' ';
  r += letter(compare_gteq(copy_value(a), copy_value(b)));
  return r;
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Kinds of applications are read from their annotation, which looks up the
// global names at their heads: the prelude defines them.
class Compare : public ::testing::Test {
protected:
  void SetUp() override { load_prelude(); }
  void TearDown() override {
    reset_global_tables();
    destroy_intern_table();
  }
};

} // namespace

// Identity and equality are separate cases here. One K atom against itself is same, while two K
// atoms give Z, because voids have no equality; they still have an order, so less and gteq answer.
// A NaN node is same as itself, but two NaN nodes differ and neither less nor gteq holds.
TEST_F(Compare, Table) {
  // These three are kept in variables so that the first rows can hold the same node on both sides.
  Value k = A("K"), nan = R(NaN), c = make_empty_cray(0);
  struct Case {
    const char *what;
    Value a, b;
    const char *want; // same diff less gteq
  } cases[] = {
      {"a void value against itself", copy_value(k), copy_value(k), "K H H K"},
      {"a NaN against itself", copy_value(nan), copy_value(nan), "K H H H"},
      {"a cray against itself", copy_value(c), copy_value(c), "K H H K"},
      {"two NaNs", R(NaN), R(NaN), "H K H H"},
      {"two K atoms", A("K"), A("K"), "Z Z H K"},
      {"H before K", A("H"), A("K"), "Z Z K H"},
      {"K after H", A("K"), A("H"), "Z Z H K"},
      {"void applications order structurally", P(A("f"), A("x")),
       P(A("f"), A("y")), "Z Z K H"},
      {"hint 1 and numb 1", A("1"), A("001"), "H K K H"},
      {"hint 5 before numb 1", A("5"), A("001"), "H K K H"},
      {"numb after hint", A("001"), A("5"), "H K H K"},
      {"post before cray", post_of("zz"), make_empty_cray(0), "H K K H"},
      {"cray after post", make_empty_cray(0), post_of(""), "H K H K"},
      {"real before zits", R(1.0), A("[a]"), "H K K H"},
      {"void before hint", A("x"), A("5"), "H K K H"},
      {"+0 and -0", R(0.0), R(-0.0), "K H H K"},
      {"-0 and +0", R(-0.0), R(0.0), "K H H K"},
      {"NaN and 1", R(NaN), R(1.0), "H K H H"},
      {"1 and NaN", R(1.0), R(NaN), "H K H H"},
      {"reals in order", R(1.0), R(2.5), "H K K H"},
      {"hint list and its text", number_list("1110"), A("5"), "K H H K"},
      {"hint text and its list", A("5"), number_list("1110"), "K H H K"},
      {"equal hint texts", A("42"), A("42"), "K H H K"},
      {"negative hint first", A("042"), A("5"), "H K K H"},
      {"larger hint after", A("100"), A("99"), "H K H K"},
      {"equal numbs", A("005"), A("005"), "K H H K"},
      {"numb list and its text", number_list("01"), A("001"), "K H H K"},
      {"numb 1/2 before 1", A("002"), A("001"), "H K K H"},
      {"numb -1 before 1/2", A("000"), A("002"), "H K K H"},
      {"equal posts", post_of("ab"), post_of("ab"), "K H H K"},
      {"post prefix first", post_of("ab"), post_of("abc"), "H K K H"},
      {"post bytes unsigned", post_of("\xFF"), post_of("a"), "H K H K"},
      {"post with NUL", post_of(std::string("a\0b", 3)),
       post_of(std::string("a\0c", 3)), "H K K H"},
      {"zits in order", A("[a]"), A("[b]"), "H K K H"},
      {"equal zits", A("[a[b]]"), A("[a[b]]"), "K H H K"},
      {"zits node and its flat atom", P(A("[a]"), A("[b]")), A("[a[b]]"),
       "K H H K"},
      {"flat atom and zits node", A("[a[b]]"), P(A("[a]"), A("[b]")),
       "K H H K"},
      {"equal crays", cray_of({A("1")}), cray_of({A("1")}), "K H H K"},
      {"crays with voids", cray_of({A("K")}), cray_of({A("K")}), "Z Z H Z"},
  };
  for (Case &t : cases) {
    EXPECT_EQ(relations(t.a, t.b), t.want) << t.what;
    release_value(t.a);
    release_value(t.b);
  }
  release_value(k);
  release_value(nan);
  release_value(c);
}

TEST_F(Compare, KindsOrder) {
  // post, cray, void, hint, numb, real, zits.
  std::vector<Value> v = {post_of("~"), make_empty_cray(0), A("x"), A("7"),
                          A("003"), R(0.5), A("[q]")};
  for (size_t i = 0; i < v.size(); i++)
    for (size_t j = 0; j < v.size(); j++) {
      // A value paired with itself is the same node, so the expected "H K" would not hold.
      if (i == j) continue;
      // Different kinds are never same, and their order depends on the kinds alone. For post (0)
      // and void (2) the string is "H K K H", and with the two swapped "H K H K".
      std::string want = std::string("H K ") + (i < j ? "K" : "H") + " " +
                         (i > j ? "K" : "H");
      EXPECT_EQ(relations(v[i], v[j]), want) << i << " " << j;
    }
  for (Value x : v) release_value(x);
}

// ------------------------------------------------------------ array model

namespace {

// The array rules, step by step, recursively; elements of other kinds go
// to the relations under test, which the table above checks.
char model(char rel, Node *a, Node *b);

char model_cray(char rel, Node *a, Node *b) {
  int64_t na = cray_length_of(a), nb = cray_length_of(b);
  if (rel == 's' || rel == 'd') {
    // Unequal lengths settle same and diff before any element is looked at, so a void element
    // cannot turn the answer into Z.
    if (na != nb) return rel == 's' ? 'H' : 'K';
    for (int64_t i = 0; i < na; i++) {
      Value x = cray_get(copy_value(a), i), y = cray_get(copy_value(b), i);
      // '-' marks an identical node, which decides nothing, even for a void that would otherwise
      // give Z.
      char r = x == y ? '-' : model(rel, x, y);
      release_value(x);
      release_value(y);
      // The first deciding element wins, so order matters. With separate K atoms, same on {K, 1}
      // and {K, 2} gives Z, but on {1, K} and {2, K} it gives H.
      if (r == 'Z') return 'Z';
      if (r == (rel == 's' ? 'H' : 'K')) return r;
    }
    return rel == 's' ? 'K' : 'H';
  }
  // The order relations walk the common prefix only; length counts when no element there has
  // decided.
  int64_t n = na < nb ? na : nb;
  for (int64_t i = 0; i < n; i++) {
    Value x = cray_get(copy_value(a), i), y = cray_get(copy_value(b), i);
    char r = '-';
    if (x != y) {
      // An H from less may mean greater, equal or undecided, so same is asked as well, and only
      // its H ends the walk. For {K} and {K} with separate atoms, less gives H and same gives Z,
      // so the walk goes on and equal lengths yield H.
      if (rel == 'l') {
        char l = model('l', x, y);
        if (l == 'Z' || l == 'K') r = l;
        else if (model('s', x, y) == 'H') r = 'H';
      } else {
        // Here same comes first, and its Z ends the walk. This is why two arrays of voids can have
        // a less of K or H while their gteq is Z.
        char s = model('s', x, y);
        if (s == 'Z') r = 'Z';
        else if (s != 'K') r = model('g', x, y);
      }
    }
    // Released before the return below, so that an early answer leaks no reference.
    release_value(x);
    release_value(y);
    if (r != '-') return r;
  }
  // A proper prefix is the smaller array: {1} is less than {1, 2}. At equal length less is H and
  // gteq is K.
  if (rel == 'l') return na < nb ? 'K' : 'H';
  return na < nb ? 'H' : 'K';
}

char model(char rel, Node *a, Node *b) {
  // An array is an atom whose text starts with a newline.
  bool ca = is_atom(a) && atom_chars(a)[0] == '\n';
  bool cb = is_atom(b) && atom_chars(b)[0] == '\n';
  // For same and diff, one node on both sides goes to the relation itself; less and gteq still
  // walk the elements.
  if (ca && cb && !((rel == 's' || rel == 'd') && a == b))
    return model_cray(rel, a, b);
  Value (*f)(Value, Value) = rel == 's'   ? compare_same
                             : rel == 'd' ? compare_diff
                             : rel == 'l' ? compare_less
                                          : compare_gteq;
  return letter(f(copy_value(a), copy_value(b)));
}

// A random nested cray; `shared` supplies nodes both sides may hold.
Value random_cray(std::mt19937 &rng, int depth,
                  const std::vector<Value> &shared) {
  int n = (int)(rng() % 4);
  std::vector<Value> e;
  for (int i = 0; i < n; i++) {
    // At depth 0 the pick stays below 8, so the default branch is out of reach and the nesting
    // ends.
    unsigned pick = rng() % (depth > 0 ? 10 : 8);
    switch (pick) {
    case 0: e.push_back(nullptr); break;
    case 1: e.push_back(A("1")); break;
    case 2: e.push_back(A("2")); break;
    case 3: e.push_back(A("K")); break;
    case 4: e.push_back(A("H")); break;
    case 5: e.push_back(A("001")); break;
    case 6:
    case 7: e.push_back(copy_value(shared[rng() % shared.size()])); break;
    default: e.push_back(random_cray(rng, depth - 1, shared)); break;
    }
  }
  return cray_of(e);
}

// A copy of c with, now and then, one slot changed, at any depth.
Value mutate(std::mt19937 &rng, const Node *c,
             const std::vector<Value> &shared) {
  int64_t n = cray_length_of(c);
  std::vector<Value> e;
  for (int64_t i = 0; i < n; i++) {
    Node *x = cray_slot(c, i);
    // A nested array is usually entered, so changes also land deep inside. Slots left alone share
    // their node with c, which exercises the shortcut for identical elements.
    if (x && is_atom(x) && atom_chars(x)[0] == '\n' && rng() % 4)
      e.push_back(mutate(rng, x, shared));
    else if (rng() % 8 == 0)
      e.push_back(random_cray(rng, 1, shared));
    else if (rng() % 8 == 0)
      e.push_back(A(rng() % 2 ? "3" : "K"));
    else
      e.push_back(copy_value(x));
  }
  // Now and then the length changes by one, to reach the length rules. The check of n keeps back()
  // away from an empty vector.
  if (rng() % 10 == 0) e.push_back(A("1"));
  else if (n && rng() % 10 == 0) {
    release_node(e.back());
    e.pop_back();
  }
  return cray_of(e);
}

} // namespace

TEST_F(Compare, ArraysFollowTheElementRules) {
  // The fixed seed makes a reported round number reproducible.
  std::mt19937 rng(20240611);
  std::vector<Value> shared = {A("K"), A("7"), cray_of({A("1"), nullptr}),
                               cray_of({A("K")}), cray_of({})};
  for (int round = 0; round < 20000; round++) {
    Value a = random_cray(rng, 3, shared);
    // Independent arrays tend to differ early. Mutating a copy two times out of three keeps long
    // equal stretches, so later and deeper elements get to decide.
    Value b = rng() % 3 ? mutate(rng, a, shared) : random_cray(rng, 3, shared);
    std::string want;
    for (char rel : {'s', 'd', 'l', 'g'}) {
      want += model_cray(rel, a, b);
      want += ' ';
    }
    want.pop_back();
    std::string got;
    got += letter(cray_same(copy_value(a), copy_value(b)));
    got += ' ';
    got += letter(cray_diff(copy_value(a), copy_value(b)));
    got += ' ';
    got += letter(cray_less(copy_value(a), copy_value(b)));
    got += ' ';
    got += letter(cray_gteq(copy_value(a), copy_value(b)));
    ASSERT_EQ(got, want) << "round " << round;
    // compare_* on two distinct crays is the cray rule.
    ASSERT_EQ(relations(a, b), want) << "round " << round;
    release_value(a);
    release_value(b);
  }
  for (Value v : shared) release_value(v);
}

TEST_F(Compare, DeepInputs) {
  const int n = 1000000;
  // Long lists are void values: ordered structurally, never same.
  auto list = [&](const char *last) {
    Value l = A(last);
    // Each step wraps the list as ((J e) l), leaving the one atom that can differ at the far end,
    // a million levels down.
    for (int i = 0; i < n; i++) l = P(P(A("J"), A("e")), l);
    return l;
  };
  Value l1 = list("K"), l2 = list("K"), l3 = list("L");
  EXPECT_EQ(relations(l1, l2), "Z Z H K");
  EXPECT_EQ(relations(l1, l3), "Z Z K H");
  // Arrays nested deep, equal but for the innermost element, and arrays
  // whose elements are long lists.
  auto nest = [&](Value inner) {
    Value c = cray_of({inner});
    // The leading 1 is equal at each level, so the comparison must descend to the innermost
    // element before 5 against 6 decides. A walk that recursed once per level could run out of
    // stack.
    for (int i = 0; i < n; i++) c = cray_of({A("1"), c});
    return c;
  };
  Value c1 = nest(A("5")), c2 = nest(A("5")), c3 = nest(A("6"));
  EXPECT_EQ(relations(c1, c2), "K H H K");
  EXPECT_EQ(relations(c1, c3), "H K K H");
  EXPECT_EQ(relations(c3, c1), "H K H K");
  Value c4 = cray_of({copy_value(l1)}), c5 = cray_of({copy_value(l3)});
  // Less is settled by the structural order of the two lists, while gteq asks same first and gets
  // Z.
  EXPECT_EQ(relations(c4, c5), "Z Z K Z");
  for (Value v : {l1, l2, l3, c1, c2, c3, c4, c5}) release_value(v);
}

TEST_F(Compare, Booleans) {
  struct Case {
    const char *atom;
    bool value;
  } cases[] = {{"K", true}, {"H", false}, {"Kx", true}, {"Hy", false}};
  // Only the first letter counts, so "Kx" reads as true and "Hy" as false.
  for (const Case &c : cases) {
    Value v = A(c.atom);
    assert_bool(v);
    EXPECT_EQ(bool_value(copy_value(v)), c.value) << c.atom;
    // The mask has its highest and lowest bits set, so a result cut to fewer bits would show. This
    // call takes the last reference to v, hence no release after it.
    EXPECT_EQ(bool_select(v, 0x8000000000000001ull),
              c.value ? 0x8000000000000001ull : 0)
        << c.atom;
  }
}

// Needs no prelude, so it does without the fixture. Z is an atom but starts with neither K nor H;
// the application below is refused although both its parts are K.
TEST(CompareDeathTest, NonBooleanIsFatal) {
  EXPECT_DEATH(
      {
        Value v = A("Z");
        bool_value(v);
      },
      "ASSERTION FAILED:kinds/compare\\.cpp:[0-9]+\n");
  EXPECT_DEATH(
      {
        Value v = P(A("K"), A("K"));
        assert_bool(v);
      },
      "ASSERTION FAILED:kinds/compare\\.cpp:[0-9]+\n");
}
