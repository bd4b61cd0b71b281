// tree_access_test.cpp - leaf, left and rght on bracket texts (atoms and
// lazy concatenations) and on their tree forms, and their refusals.
#include <gtest/gtest.h>

#include <string>

#include "byte_calls.h"
#include "primitives/tree_access.h"

using namespace byte_calls;

namespace {

// ((V (X J)) t)
Value tree_of(Value t) { return app(app(atom("V"), app(atom("X"), atom("J"))), t); }

std::string leaf(Value x) { return run(prim_leaf, "leaf", {x}); }
std::string left(Value x) { return run(prim_left, "left", {x}); }
std::string rght(Value x) { return run(prim_rght, "rght", {x}); }

class TreeAccess : public WithPrelude {};

} // namespace

TEST_F(TreeAccess, Leaf) {
  EXPECT_EQ(leaf(v("[]")), "K");
  EXPECT_EQ(leaf(v("[a]")), "H");
  EXPECT_EQ(leaf(v("[[]]")), "H");
  EXPECT_EQ(leaf(app(v("[]"), v("[]"))), "H"); // a concatenation is never empty
  EXPECT_EQ(leaf(tree_of(atom("K"))), "K");
  EXPECT_EQ(leaf(tree_of(app(atom("Q"), atom("Q")))), "H"); // t is not examined
  EXPECT_EQ(leaf(tree_of(atom("Q"))), "H");
}

TEST_F(TreeAccess, LeftAndRghtOfZits) {
  EXPECT_EQ(left(v("[abc]")), "[ab]");
  // A last character comes back as its name: that of 'c' (position 56).
  EXPECT_EQ(rght(v("[abc]")), "[[[][]][[][]][[]]]");
  EXPECT_NE(rght(v("[abc]")), "[c]");
  EXPECT_EQ(left(v("[a]")), "[]");
  EXPECT_EQ(left(v("[ab[cd]]")), "[ab]");
  EXPECT_EQ(rght(v("[ab[cd]]")), "[cd]");
  // A one-character element comes back as its name: the name of "[" is q.
  EXPECT_EQ(rght(v("[a[q]]")), "[q]");
  EXPECT_EQ(left(app(v("[ab]"), v("[cd]"))), "[ab]");
  EXPECT_EQ(rght(app(v("[ab]"), v("[cd]"))), "[cd]");
}

TEST_F(TreeAccess, LeftAndRghtOfTrees) {
  Value l = atom("L"), r = atom("R");
  Node *seen_l = l, *seen_r = r;
  Value t = tree_of(app(app(atom("J"), l), r));
  Value a = call(prim_left, "left", {copy_value(t)});
  Value b = call(prim_rght, "rght", {copy_value(t)});
  EXPECT_EQ(describe(a), "((V (X J)) L)");
  EXPECT_EQ(describe(b), "((V (X J)) R)");
  EXPECT_EQ(app_arg(a), seen_l); // shared, not copied
  EXPECT_EQ(app_arg(b), seen_r);
  release_value(a);
  release_value(b);
  release_value(t);
}

TEST_F(TreeAccess, TreeOfATextAgreesWithTheText) {
  // The tree form of [ab] as the machine makes it: ((J ((J K) a)) b) with
  // the characters as their name lists; left and rght pick the parts.
  Value z = v("[ab]");
  Value list = zits_to_list(copy_value(z));
  Value t = tree_of(list);
  Value a = call(prim_left, "left", {copy_value(t)});
  Value expect = tree_of(zits_to_list(call(prim_left, "left", {copy_value(z)})));
  EXPECT_EQ(describe(a), describe(expect));
  release_value(a);
  release_value(expect);
  Value b = call(prim_rght, "rght", {copy_value(t)});
  expect = tree_of(zits_to_list(call(prim_rght, "rght", {copy_value(z)})));
  EXPECT_EQ(describe(b), describe(expect));
  release_value(b);
  release_value(expect);
  release_value(t);
  release_value(z);
}

TEST_F(TreeAccess, Refusals) {
  for (auto f : {prim_leaf, prim_left, prim_rght}) {
    EXPECT_EQ(run(f, "leaf", {v("\"ab")}), "Z");
    EXPECT_EQ(run(f, "leaf", {v("5")}), "Z");
    EXPECT_EQ(run(f, "leaf", {v("K")}), "Z");
    EXPECT_EQ(run(f, "leaf", {app(atom("Q"), atom("K"))}), "Z");
    EXPECT_EQ(run(f, "leaf", {app(app(atom("V"), app(atom("X"), atom("Q"))), atom("K"))}), "Z");
    EXPECT_EQ(run(f, "leaf", {make_empty_cray(0)}), "Z");
  }
  EXPECT_EQ(left(v("[]")), "Z");
  EXPECT_EQ(rght(v("[]")), "Z");
  EXPECT_EQ(left(tree_of(atom("K"))), "Z");
  EXPECT_EQ(rght(tree_of(atom("K"))), "Z");
  EXPECT_EQ(left(tree_of(app(atom("Q"), atom("R")))), "Z");
  EXPECT_EQ(rght(tree_of(app(app(atom("Q"), atom("L")), atom("R")))), "Z");
}
