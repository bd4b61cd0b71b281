// tern, todo and assert handlers on hand-built call nodes.
#include <gtest/gtest.h>

#include "language/prelude.h"
#include "primitives/life.h"

namespace {
Value A(const char *t) { return make_atom_value(t); }
// Applications nest to the left, so a call of f on x and y is P(P(f, x), y).
Value P(Value f, Value x) { return make_application(f, x); }
} // namespace

TEST(Life, TodoHandsItsPartsToZ) {
  Value call = P(P(P(A("todo"), A("x")), A("y")), A("f"));
  Value r = nullptr;
  prim_todo(&r, call);
  ASSERT_TRUE(is_app(r) && is_app(app_fun(r)));
  EXPECT_TRUE(atom_is(app_fun(app_fun(r)), "f"));
  EXPECT_TRUE(atom_is(app_arg(app_fun(r)), "x"));
  EXPECT_TRUE(atom_is(app_arg(r), "y"));
  release_value(r);
}

TEST(Life, TodoGivenItsOwnAtomGivesThePairBack) {
  Value t = A("todo");
  // The head of the pair and the last argument are one shared node, so the answer must be the very
  // same pointer as the pair, not just an equal term.
  Value pair = P(P(copy_value(t), A("x")), A("y"));
  Value call = P(copy_value(pair), t);
  Value r = nullptr;
  prim_todo(&r, call);
  EXPECT_EQ(r, pair);
  // Drops only the result's reference; the pair is used again below and released last.
  release_value(r);
  // Another atom that merely reads "todo" makes a second pair.
  Value call2 = P(copy_value(pair), A("todo"));
  prim_todo(&r, call2);
  EXPECT_NE(r, pair);
  release_value(r);
  release_value(pair);
}

TEST(Life, AssertAnswers) {
  Value r = nullptr;
  prim_assert(&r, P(A("assert"), A("K")));
  EXPECT_TRUE(atom_is(r, "I"));
  release_value(r);
  prim_assert(&r, P(A("assert"), A("0")));
  EXPECT_TRUE(atom_is(r, "Z"));
  release_value(r);
  // The death statement runs in a child process, so r is left unchanged here.
  EXPECT_DEATH(prim_assert(&r, P(A("assert"), A("H"))), "ASSERTION FAILED:l:244\n");
}

TEST(Life, TernGivesTheStoredCopy) {
  Value r1 = nullptr, r2 = nullptr;
  prim_tern(&r1, P(A("tern"), P(A("f"), A("5"))));
  prim_tern(&r2, P(A("tern"), P(A("f"), A("5"))));
  // The two arguments are built separately, so equal pointers show that one node is shared; each
  // result still holds its own reference to release.
  EXPECT_EQ(r1, r2);
  release_value(r1);
  release_value(r2);
}
