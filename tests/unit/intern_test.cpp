// Structural order of values and the intern table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "language/tables.h"
#include "runtime/intern.h"
#include "runtime/map.h"

namespace {

Value A(const char *text) { return make_atom_value(text); }
Value ap(Value f, Value x) { return make_application(f, x); }

// (x0 (x1 ... (xn-1 "()"))) with the atoms "0", "1", ...
Value number_list(int n) {
  Value r = A("()");
  for (int i = n - 1; i >= 0; i--) r = ap(A(std::to_string(i).c_str()), r);
  return r;
}

bool in_table(const Value &v) {
  InternTable &t = intern_table();
  auto it = t.find(v);
  return it != t.end() && *it == v;
}

// A two-parameter definition, so that its saturated applications are not
// in normal form.
struct TwoArgDefinition {
  TwoArgDefinition() {
    name_value_map_set(definition_table(), make_bytes("pairfn"),
                       ap(ap(A("\\"), A("a")), ap(ap(A("\\"), A("b")), A("a"))));
  }
  ~TwoArgDefinition() {
    name_value_map_erase(definition_table(), make_bytes("pairfn"));
  }
};

class Intern : public ::testing::Test {
protected:
  void SetUp() override { destroy_intern_table(); }
  void TearDown() override { destroy_intern_table(); }
};

} // namespace

TEST(Order, Table) {
  auto fx = [] { return ap(A("f"), A("x")); };
  struct Case {
    const char *what;
    Value a, b;
    uint8_t expected;
  };
  std::vector<Case> cases = {
      {"atom before application", A("z"), fx(), ORDER_BEFORE},
      {"application after atom", fx(), A("a"), ORDER_AFTER},
      {"a < ab", A("a"), A("ab"), ORDER_BEFORE},
      {"ab < b", A("ab"), A("b"), ORDER_BEFORE},
      {"b > ab", A("b"), A("ab"), ORDER_AFTER},
      {"10 < 9", A("10"), A("9"), ORDER_BEFORE},
      {"bytes compare unsigned", A("\xE9"), A("z"), ORDER_AFTER},
      {"empty atom first", make_empty_atom(), A("a"), ORDER_BEFORE},
      {"equal atoms", A("abc"), A("abc"), ORDER_EQUAL},
      {"((f x) y) < ((f x) z)", ap(fx(), A("y")), ap(fx(), A("z")),
       ORDER_BEFORE},
      {"((f x) z) > ((f x) y)", ap(fx(), A("z")), ap(fx(), A("y")),
       ORDER_AFTER},
      {"(f x) < ((f x) y)", fx(), ap(fx(), A("y")), ORDER_BEFORE},
      {"function part first", ap(A("a"), A("z")), ap(A("b"), A("a")),
       ORDER_BEFORE},
      {"equal copies", ap(fx(), ap(A("g"), A("1"))),
       ap(fx(), ap(A("g"), A("1"))), ORDER_EQUAL},
  };
  for (Case &c : cases)
    EXPECT_EQ(compare_values(c.a, c.b), c.expected) << c.what;
}

TEST(Order, SameNodeIsEqualAndValuesAreConsumed) {
  Value v = ap(A("f"), A("x"));
  copy_value(v);
  EXPECT_EQ(node_refs(v), 2u);
  EXPECT_EQ(compare_values(v, copy_value(v)), ORDER_EQUAL);
  EXPECT_EQ(node_refs(v), 1u);
  EXPECT_FALSE(intern_less(v, v));
  release_value(v);
}

TEST(Order, RealsCompareByTheirBytes) {
  // ' ' and the raw bytes of the double, not its numeric value.
  double one = 1.0, two = 2.0;
  unsigned char a[9] = {' '}, b[9] = {' '};
  memcpy(a + 1, &one, 8);
  memcpy(b + 1, &two, 8);
  Node *ra = make_atom_raw(a, 9), *rb = make_atom_raw(b, 9);
  Node *rb2 = make_atom_raw(b, 9);
  retain_node(ra);
  retain_node(rb);
  retain_node(rb2);
  int bytewise = memcmp(a, b, 9) < 0 ? ORDER_BEFORE : ORDER_AFTER;
  EXPECT_EQ(compare_values(copy_value(ra), copy_value(rb)), bytewise);
  EXPECT_EQ(compare_values(copy_value(rb), copy_value(rb2)), ORDER_EQUAL);
  release_value(ra);
  release_value(rb);
  release_value(rb2);
}

TEST(Order, ArraysCompareByTheirSlotAddresses) {
  Value x = A("x");
  Node *c1 = make_cray_atom(1), *c2 = make_cray_atom(1);
  retain_node(c1);
  retain_node(c2);
  set_cray_slot(c1, 0, copy_value(x));
  set_cray_slot(c2, 0, copy_value(x));
  EXPECT_EQ(compare_values(copy_value(c1), copy_value(c2)), ORDER_EQUAL);
  Node *c3 = make_cray_atom(1);
  retain_node(c3);
  set_cray_slot(c3, 0, A("x")); // an equal atom, but another node
  EXPECT_NE(compare_values(copy_value(c1), copy_value(c3)), ORDER_EQUAL);
  release_value(c1);
  release_value(c2);
  release_value(c3);
  release_value(x);
}

TEST(Order, MillionElementListsCompare) {
  Value a = number_list(1000000), b = number_list(1000000);
  EXPECT_EQ(compare_values(copy_value(a), copy_value(b)), ORDER_EQUAL);
  Value c = ap(A("1"), copy_value(b)); // shorter in text at the head
  EXPECT_EQ(compare_values(copy_value(c), copy_value(a)), ORDER_AFTER);
  // Left-nested: (((K 0) 1) ... ) against the same with one more argument.
  Value l = A("K"), m = A("K");
  for (int i = 0; i < 1000000; i++) {
    l = ap(l, A("0"));
    m = ap(m, A("0"));
  }
  m = ap(m, A("0"));
  EXPECT_EQ(compare_values(copy_value(l), copy_value(m)), ORDER_BEFORE);
  release_value(a);
  release_value(b);
  release_value(c);
  release_value(l);
  release_value(m);
}

TEST_F(Intern, EqualCopiesInternToOneNode) {
  Value first = intern_value(ap(ap(A("f"), A("x")), A("y")));
  Value second = intern_value(ap(ap(A("f"), A("x")), A("y")));
  EXPECT_EQ(first, second);
  // The table holds the value with all its parts, each once.
  EXPECT_EQ(intern_table().size(), 5u);
  EXPECT_TRUE(in_table(first));
  EXPECT_TRUE(in_table(app_fun(first)));
  EXPECT_TRUE(in_table(app_arg(app_fun(first))));
  // One reference for the table, one for each answer.
  EXPECT_EQ(node_refs(first), 3u);
  release_value(first);
  release_value(second);
}

TEST_F(Intern, AtomInternsItself) {
  Value a = A("abc");
  Value r = intern_value(copy_value(a));
  EXPECT_EQ(r, a);
  EXPECT_EQ(node_refs(a), 3u);
  Value b = intern_value(A("abc"));
  EXPECT_EQ(b, a);
  release_value(r);
  release_value(b);
  release_value(a);
}

TEST_F(Intern, ApplicationWithAnEqualButOtherFunctionPartIsRebuilt) {
  Value stored_f = intern_value(ap(A("f"), A("a")));
  Value f = ap(A("f"), A("a")); // equal to the stored one, another node
  Value v = ap(copy_value(f), A("x"));
  Value kept = copy_value(v);
  Value r = intern_value(v);
  EXPECT_NE(r, kept);
  EXPECT_EQ(app_fun(r), stored_f);
  EXPECT_TRUE(in_table(r));
  EXPECT_FALSE(in_table(kept));
  EXPECT_EQ(node_refs(kept), 1u); // only our copy: the node was not stored
  release_value(kept);
  release_value(f);
  release_value(r);
  release_value(stored_f);
}

TEST_F(Intern, SharedPartsRebuildNothing) {
  Value f = intern_value(ap(A("f"), A("a")));
  Value x = intern_value(A("x"));
  Value v = ap(copy_value(f), copy_value(x));
  Value kept = copy_value(v);
  Value r = intern_value(v);
  EXPECT_EQ(r, kept);
  EXPECT_TRUE(in_table(kept));
  release_value(kept);
  release_value(r);
  release_value(f);
  release_value(x);
}

TEST_F(Intern, InsertReplacesAnEqualStoredHandleInPlace) {
  InternTable &t = intern_table();
  Value a1 = A("q"), a2 = A("q");
  auto it1 = intern_set_insert(t, copy_value(a1));
  auto it2 = intern_set_insert(t, copy_value(a2));
  EXPECT_EQ(it1, it2);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(*it2, a2);
  EXPECT_EQ(node_refs(a1), 1u);
  EXPECT_EQ(node_refs(a2), 2u);
  intern_set_erase(t, it2);
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(node_refs(a2), 1u);
  release_value(a1);
  release_value(a2);
}

TEST_F(Intern, UninternLeavesNormalFormsAndTakesTheRest) {
  TwoArgDefinition def;
  auto term = [] { return ap(ap(A("pairfn"), A("a")), A("b")); };
  Value v = intern_value(term());
  ASSERT_EQ(intern_table().size(), 5u);

  // (pairfn a) is in normal form (arity 1): it stays.
  Value partial = ap(A("pairfn"), A("a"));
  unintern_value(copy_value(partial));
  EXPECT_EQ(intern_table().size(), 5u);

  // A value not in the table: its parts are not touched.
  unintern_value(ap(term(), A("c")));
  EXPECT_EQ(intern_table().size(), 5u);

  // ((pairfn a) b) is saturated: it goes; its parts are all normal forms.
  unintern_value(term());
  EXPECT_EQ(intern_table().size(), 4u);
  EXPECT_FALSE(in_table(v));
  EXPECT_TRUE(in_table(app_fun(v)));
  EXPECT_EQ(node_refs(v), 1u);
  release_value(partial);
  release_value(v);
}

TEST_F(Intern, UninternDescendsFunctionPartsThenArguments) {
  TwoArgDefinition def;
  // (((pairfn a) b) ((pairfn c) d)): both parts saturated, so all three go.
  auto sat = [](const char *x, const char *y) {
    return ap(ap(A("pairfn"), A(x)), A(y));
  };
  Value v = intern_value(ap(sat("a", "b"), sat("c", "d")));
  size_t before = intern_table().size();
  unintern_value(ap(sat("a", "b"), sat("c", "d")));
  EXPECT_EQ(intern_table().size(), before - 3);
  release_value(v);
}

TEST_F(Intern, MillionElementList) {
  Value r1 = intern_value(number_list(1000000));
  EXPECT_EQ(intern_table().size(), 2000001u); // numbers, "()", cells
  Value r2 = intern_value(number_list(1000000));
  EXPECT_EQ(r1, r2);
  release_value(r2);
  // Every cell is saturated ((n rest) with n of arity 1): all cells go.
  unintern_value(number_list(1000000));
  EXPECT_EQ(intern_table().size(), 1000001u);
  release_value(r1);
}

TEST_F(Intern, DestroyReleasesEveryValue) {
  Value v = ap(A("f"), A("x"));
  Value r = intern_value(copy_value(v));
  EXPECT_EQ(node_refs(v), 3u);
  destroy_intern_table();
  EXPECT_TRUE(intern_table().empty());
  EXPECT_EQ(node_refs(v), 2u);
  release_value(r);
  release_value(v);
}

namespace {
void exit_three(Node *, Node *) { _exit(3); }

// Interns a pending finaliser ((todo a) b) and lets the table hold the only
// reference to it.
void intern_pending_finaliser() {
  todo_finaliser = exit_three;
  finalisers_enabled = true;
  release_value(intern_value(ap(ap(A("todo"), A("a")), A("b"))));
}
} // namespace

TEST(InternExit, FinalisersDoNotRunDuringExitTimeDestruction) {
  // While the run is on, releasing the last reference runs the finaliser.
  EXPECT_EXIT(
      {
        intern_pending_finaliser();
        destroy_intern_table();
        exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  // At exit the table is freed with finalisers off.
  EXPECT_EXIT(
      {
        intern_pending_finaliser();
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

namespace {

// ((((- []) [x]) [x]) ...) with n joins, every node fresh.
Value join_chain(int n, const char *last) {
  Value r = A("[]");
  for (int i = 0; i < n; i++) r = ap(ap(A("-"), r), A(i + 1 == n ? last : "[x]"));
  return r;
}

std::vector<std::string> finalised;
void record_finaliser(Node *x, Node *y) {
  finalised.push_back(std::string((const char *)atom_chars(x)) + "/" +
                      (const char *)atom_chars(y));
}

} // namespace

TEST_F(Intern, DeepChainsInternByStructure) {
  // Equal copies come out as the one stored node, chains that differ only
  // at the far end are kept apart, and the parts of each are shared.
  Value a = intern_value(join_chain(200000, "[x]"));
  size_t after_first = intern_table().size();
  Value b = intern_value(join_chain(200000, "[x]"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(intern_table().size(), after_first);
  Value c = intern_value(join_chain(200000, "[y]"));
  EXPECT_NE(a, c);
  EXPECT_EQ(app_fun(c), app_fun(a)); // all but the last join is shared
  EXPECT_EQ(intern_table().size(), after_first + 2); // "[y]" and the top
  EXPECT_TRUE(in_table(c));
  release_value(a);
  release_value(b);
  release_value(c);
}

TEST_F(Intern, HashesOfEqualValuesAgree) {
  struct Case {
    const char *what;
    Value a, b;
  };
  std::vector<Case> cases = {
      {"atoms", A("hello"), A("hello")},
      {"long atoms", A(std::string(1000, 'q').c_str()),
       A(std::string(1000, 'q').c_str())},
      {"applications", ap(ap(A("f"), A("x")), A("y")),
       ap(ap(A("f"), A("x")), A("y"))},
  };
  for (Case &c : cases) {
    EXPECT_EQ(structural_hash(c.a), structural_hash(c.b)) << c.what;
    // A stored node answers with the hash it was stored under.
    Value s = intern_value(copy_value(c.a));
    EXPECT_EQ(structural_hash(s), structural_hash(c.b)) << c.what;
    release_value(s);
    release_value(c.a);
    release_value(c.b);
  }
  // The function part and the argument part do not commute.
  Value fx = ap(A("f"), A("x")), xf = ap(A("x"), A("f"));
  EXPECT_NE(structural_hash(fx), structural_hash(xf));
  release_value(fx);
  release_value(xf);
}

TEST_F(Intern, DestroyRunsFinalisersInTheStructuralOrder) {
  TodoFinaliser saved = todo_finaliser;
  todo_finaliser = record_finaliser;
  finalisers_enabled = true;
  finalised.clear();
  // Interned in an order unlike the structural one.
  for (const char *x : {"q", "b", "nn", "k", "n", "a"})
    release_value(intern_value(ap(ap(A("todo"), A(x)), A("1"))));
  release_value(intern_value(ap(ap(A("todo"), A("b")), A("0"))));
  // (Interning a fresh pair whose parts were stored already rebuilds it,
  // and the fresh copy's finaliser has run on the way.)
  finalised.clear();
  destroy_intern_table();
  std::vector<std::string> expected = {"a/1", "b/0", "b/1", "k/1",
                                       "n/1", "nn/1", "q/1"};
  EXPECT_EQ(finalised, expected);
  todo_finaliser = saved;
}

namespace {
// A finaliser that, once armed, interns a new pending pair while the table
// is emptied.
bool reintern_armed = false;
void reinterning_finaliser(Node *x, Node *y) {
  record_finaliser(x, y);
  if (reintern_armed && atom_chars(x)[0] == 'c') {
    reintern_armed = false;
    release_value(intern_value(ap(ap(A("todo"), A("a")), A("2"))));
  }
}
} // namespace

TEST_F(Intern, DestroyOrdersValuesInternedByAFinaliser) {
  TodoFinaliser saved = todo_finaliser;
  todo_finaliser = reinterning_finaliser;
  finalisers_enabled = true;
  finalised.clear();
  for (const char *x : {"d", "c", "e"})
    release_value(intern_value(ap(ap(A("todo"), A(x)), A("1"))));
  finalised.clear();
  reintern_armed = true;
  destroy_intern_table();
  // The pair interned by c's finaliser sorts first of what is left.
  std::vector<std::string> expected = {"c/1", "a/2", "d/1", "e/1"};
  EXPECT_EQ(finalised, expected);
  EXPECT_TRUE(intern_table().empty());
  todo_finaliser = saved;
}
