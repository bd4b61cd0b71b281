// Arrays: reading, pushing, joining, replacing slots, the four comparisons,
// the printed and the rendered texts, and deep nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/cray.h"

namespace {

// Each call makes a new node, so two A("K") are equal in text yet distinct in identity. Tests that
// need a shared node therefore go through copy_value instead of calling this twice.
Value A(const char *t) { return make_atom_value(t); }
Value P(Value f, Value x) { return make_application(f, x); }

// Consumes s. The bytes are copied by length before the release, so a NUL inside the text would
// not cut it short.
std::string str(ByteString s) {
  std::string r((const char *)s->data, (size_t)s->length);
  release_bytes(s);
  return r;
}

// The text of an atom answer, consumed.
std::string answer(Value v) {
  // A failed expectation does not stop the function. The text is copied up to its first NUL before
  // the node is released.
  EXPECT_TRUE(is_atom(v));
  std::string r((const char *)atom_chars(v));
  release_value(v);
  return r;
}

// A cray of the given elements, in order; null leaves a slot empty.
Value cray_of(std::vector<Value> elements) {
  // The cray takes over the reference to each element, so a caller that still needs one passes a
  // copy_value of it. A null is skipped because a new cray's slots already start out empty.
  Value c = make_empty_cray((int64_t)elements.size());
  for (size_t i = 0; i < elements.size(); i++)
    if (elements[i]) set_cray_slot(c, (int64_t)i, elements[i]);
  return c;
}

// cray_print and cray_render use up the reference they are given. Passing a copy leaves the
// caller's own reference intact, so one cray can be printed repeatedly.
std::string printed(const Value &c) { return str(cray_print(copy_value(c))); }
std::string rendered(const Value &c) { return str(cray_render(copy_value(c))); }

// The four relations of a and b (kept), as "same diff less gteq".
std::string relations(const Value &a, const Value &b) {
  // K stands for yes, H for no and Z for undecided. Two equal crays give "K H H K": same, not
  // different, not less, greater or equal. Each call consumes both of its arguments, hence a fresh
  // pair of copies every time.
  return answer(cray_same(copy_value(a), copy_value(b))) + " " +
         answer(cray_diff(copy_value(a), copy_value(b))) + " " +
         answer(cray_less(copy_value(a), copy_value(b))) + " " +
         answer(cray_gteq(copy_value(a), copy_value(b)));
}

} // namespace

TEST(Cray, EmptyCray) {
  Value c = make_empty_cray(0);
  EXPECT_EQ(cray_length(copy_value(c)), 0);
  EXPECT_EQ(printed(c), "cray");
  EXPECT_EQ(rendered(c), "[]");
  Value list = cray_to_list(copy_value(c));
  EXPECT_TRUE(atom_is(list, "K"));
  release_value(list);
  Value d = make_empty_cray(0);
  EXPECT_EQ(relations(c, d), "K H H K");
  release_value(c);
  release_value(d);
}

TEST(Cray, PushBackAndFront) {
  Value one = cray_push_back(make_empty_cray(0), A("5"));
  EXPECT_EQ(cray_length(copy_value(one)), 1);
  EXPECT_EQ(printed(one), "(/ cray 5)");
  Value two = cray_push_front(A("4"), copy_value(one));
  EXPECT_EQ(printed(two), "(/ (/ cray 4) 5)");
  EXPECT_EQ(printed(one), "(/ cray 5)"); // the source stays as it was
  // Both crays hold the one node "5".
  EXPECT_EQ(cray_slot(one, 0), cray_slot(two, 1));
  // One reference per cray: pushing shared the element rather than duplicating it.
  EXPECT_EQ(node_refs(cray_slot(one, 0)), 2u);
  Value list = cray_to_list(copy_value(two));
  // The list is ((head 4) rest), so the function part of the outer application is (head 4) and its
  // argument is the first element.
  EXPECT_EQ(str(atom_text(app_arg(app_fun(list)))), "4");
  release_value(list);
  release_value(one);
  release_value(two);
}

// The third row shows that the first byte U is enough; the rest of the atom's text does not
// matter.
TEST(Cray, PushingUEmptiesTheNewSlot) {
  struct Case {
    bool front;
    const char *u;
    const char *want;
  } cases[] = {
      {false, "U", "(/ (/ cray 7) Z)"},
      {true, "U", "(/ (/ cray Z) 7)"},
      {false, "Uanything", "(/ (/ cray 7) Z)"},
  };
  for (const Case &k : cases) {
    Value c = cray_push_back(make_empty_cray(0), A("7"));
    // Either push consumes c and the U atom, so only r is left to release.
    Value r = k.front ? cray_push_front(A(k.u), c) : cray_push_back(c, A(k.u));
    EXPECT_EQ(printed(r), k.want) << k.u;
    EXPECT_EQ(cray_length(copy_value(r)), 2);
    // Emptiness is a null pointer in the slot, not a stored atom Z. Only reading through cray_get
    // turns it into a Z.
    EXPECT_EQ(cray_slot(r, k.front ? 0 : 1), nullptr);
    Value z = cray_get(copy_value(r), k.front ? 0 : 1);
    EXPECT_TRUE(atom_is(z, "Z"));
    release_value(z);
    release_value(r);
  }
}

TEST(Cray, EmptySlotReadsAsANewZEachTime) {
  Value c = make_empty_cray(1);
  Value z1 = cray_get(copy_value(c), 0);
  Value z2 = cray_get(copy_value(c), 0);
  EXPECT_TRUE(atom_is(z1, "Z"));
  EXPECT_TRUE(atom_is(z2, "Z"));
  // Both atoms are still held here, so differing addresses cannot be an accident of reused memory.
  EXPECT_NE(z1, z2);
  release_value(z1);
  release_value(z2);
  release_value(c);
}

TEST(Cray, WithLeavesTheSourceUnchanged) {
  Value x = A("x"), y = A("y"), w = A("w");
  Value c = cray_of({copy_value(x), copy_value(y)});
  Value d = cray_with(copy_value(c), 1, copy_value(w));
  EXPECT_EQ(printed(c), "(/ (/ cray x) y)");
  EXPECT_EQ(printed(d), "(/ (/ cray x) w)");
  EXPECT_EQ(node_refs(x), 3u); // ours, c's and d's
  EXPECT_EQ(node_refs(y), 2u); // ours and c's
  EXPECT_EQ(node_refs(w), 2u); // ours and d's
  // Releasing the changed copy gives back its share of both elements: x falls from 3 to 2 and w
  // from 2 to 1.
  release_value(d);
  EXPECT_EQ(node_refs(x), 2u);
  EXPECT_EQ(node_refs(w), 1u);
  EXPECT_EQ(printed(c), "(/ (/ cray x) y)");
  // U empties the slot of the copy only.
  Value e = cray_with(copy_value(c), 0, A("U"));
  EXPECT_EQ(printed(e), "(/ (/ cray Z) y)");
  EXPECT_EQ(printed(c), "(/ (/ cray x) y)");
  release_value(e);
  release_value(c);
  release_value(x);
  release_value(y);
  release_value(w);
}

TEST(Cray, SetInPlace) {
  Value x = A("x");
  // x now has two references, ours and the slot's. The calls below pass a second reference to c
  // and still change c itself, unlike cray_with, which leaves its source alone.
  Value c = cray_of({copy_value(x), nullptr});
  // Storing the element that is already there.
  cray_set_in_place(copy_value(c), 0, copy_value(cray_slot(c, 0)));
  EXPECT_EQ(cray_slot(c, 0), x);
  EXPECT_EQ(node_refs(x), 2u);
  cray_set_in_place(copy_value(c), 1, A("q"));
  EXPECT_EQ(printed(c), "(/ (/ cray x) q)");
  cray_set_in_place(copy_value(c), 0, A("U"));
  EXPECT_EQ(cray_slot(c, 0), nullptr);
  // Emptying the slot released its element, leaving only our reference.
  EXPECT_EQ(node_refs(x), 1u);
  EXPECT_EQ(printed(c), "(/ (/ cray Z) q)");
  release_value(c);
  release_value(x);
}

// What the finaliser of the replaced element saw in the slot.
static Node *watched_cray = nullptr;
// Borrowed pointer, used only for comparing identity; it holds no reference.
static Node *seen_in_slot = nullptr;
// The hook is installed through a global and takes only nodes, so the cray to watch and the result
// travel through the two static variables.
static void watch_slot(Node *, Node *) { seen_in_slot = cray_slot(watched_cray, 0); }

TEST(Cray, SetInPlaceStoresBeforeReleasing) {
  // The old element is a pending ((todo X) Y): its finaliser runs during
  // the release and must already find the new value in the slot.
  TodoFinaliser saved = todo_finaliser;
  todo_finaliser = watch_slot;
  Value c = cray_of({P(P(A("todo"), A("x")), A("y"))});
  Value n = A("n");
  watched_cray = c;
  // Starts as null so that the check below also fails if the finaliser never ran.
  seen_in_slot = nullptr;
  cray_set_in_place(copy_value(c), 0, copy_value(n));
  EXPECT_EQ(seen_in_slot, n);
  EXPECT_EQ(cray_slot(c, 0), n);
  EXPECT_EQ(node_refs(n), 2u);
  // The hook is global, so it must be put back before other tests release pending nodes; otherwise
  // it would read watched_cray after that cray is gone.
  todo_finaliser = saved;
  release_value(c);
  release_value(n);
}

TEST(Cray, ConcatKeepsTheOrder) {
  Value a = cray_of({A("a0"), A("a1")});
  Value b = cray_of({A("b0"), A("b1"), A("b2")});
  Value r = cray_concat(copy_value(a), copy_value(b));
  EXPECT_EQ(cray_length(copy_value(r)), 5);
  EXPECT_EQ(printed(r), "(/ (/ (/ (/ (/ cray a0) a1) b0) b1) b2)");
  // a fills slots 0 and 1, so b's first element lands in slot 2, as the same node.
  EXPECT_EQ(cray_slot(r, 2), cray_slot(b, 0));
  release_value(a);
  release_value(b);
  // The result holds its own references to the elements and outlives both sources.
  EXPECT_EQ(printed(r), "(/ (/ (/ (/ (/ cray a0) a1) b0) b1) b2)");
  release_value(r);
}

TEST(Cray, SizeBoundAnswersZ) {
  // A cray whose header claims the largest slot count: the bound is tested
  // before any slot is read, so its one real slot is never passed.
  Value big = make_empty_cray(0);
  // The aux field holds the slot count. One more element, pushed or joined from either side, would
  // exceed the limit.
  set_aux_field(big, (uint64_t)CRAY_MAX_SLOTS);
  Value small = cray_of({A("e")});
  EXPECT_EQ(answer(cray_push_back(copy_value(big), A("v"))), "Z");
  EXPECT_EQ(answer(cray_push_front(A("v"), copy_value(big))), "Z");
  EXPECT_EQ(answer(cray_concat(copy_value(big), copy_value(small))), "Z");
  EXPECT_EQ(answer(cray_concat(copy_value(small), copy_value(big))), "Z");
  // Refused calls must still consume their arguments; a leaked reference would leave these counts
  // above 1.
  EXPECT_EQ(node_refs(big), 1u);
  EXPECT_EQ(node_refs(small), 1u);
  // The true count has to be back before the join below and the final release, which rely on it to
  // know which slots exist.
  set_aux_field(big, 0);
  Value e = cray_concat(copy_value(big), copy_value(small));
  EXPECT_EQ(printed(e), "(/ cray e)");
  release_value(e);
  release_value(big);
  release_value(small);
}

// Elements are compared from the front and the first unequal pair decides, so [2] comes after [1
// 0] despite being shorter; length matters only when one is a prefix of the other. Numbers compare
// by value: 9 comes before 10. Reaching a pair of distinct voids makes same, diff and gteq answer
// Z, while less still answers K or H. In [1 K] against [2 K] the first pair settles everything, so
// the voids are never reached.
TEST(Cray, Comparisons) {
  struct Case {
    const char *what;
    Value a, b;
    const char *want; // same diff less gteq
  } cases[] = {
      {"equal", cray_of({A("1"), A("2")}), cray_of({A("1"), A("2")}),
       "K H H K"},
      {"shorter prefix first", cray_of({A("1")}), cray_of({A("1"), A("2")}),
       "H K K H"},
      {"longer prefix second", cray_of({A("1"), A("2")}), cray_of({A("1")}),
       "H K H K"},
      {"different lengths, first element decides the order",
       cray_of({A("2")}), cray_of({A("1"), A("0")}), "H K H K"},
      {"element before", cray_of({A("1"), A("9")}), cray_of({A("2"), A("0")}),
       "H K K H"},
      {"element after", cray_of({A("2"), A("0")}), cray_of({A("1"), A("5")}),
       "H K H K"},
      {"later element decides", cray_of({A("1"), A("9")}),
       cray_of({A("1"), A("10")}), "H K K H"},
      {"two empty slots", cray_of({nullptr}), cray_of({nullptr}), "Z Z H Z"},
      {"empty slot against Z", cray_of({nullptr}), cray_of({A("Z")}),
       "Z Z H Z"},
      {"two distinct voids, less ascends structurally", cray_of({A("H")}),
       cray_of({A("K")}), "Z Z K Z"},
      {"two distinct voids, after", cray_of({A("K")}), cray_of({A("H")}),
       "Z Z H Z"},
      {"void first, then a deciding element", cray_of({A("K"), A("1")}),
       cray_of({A("K"), A("2")}), "Z Z K Z"},
      {"unequal element before a void pair", cray_of({A("1"), A("K")}),
       cray_of({A("2"), A("K")}), "H K K H"},
      {"kinds order the elements", cray_of({A("5")}), cray_of({A("x")}),
       "H K H K"},
      {"nested crays", cray_of({cray_of({A("1")})}), cray_of({cray_of({A("2")})}),
       "H K K H"},
      {"nested crays equal", cray_of({cray_of({A("1")}), A("3")}),
       cray_of({cray_of({A("1")}), A("3")}), "K H H K"},
      {"nested empty slots", cray_of({cray_of({nullptr})}),
       cray_of({cray_of({nullptr})}), "Z Z H Z"},
  };
  for (Case &k : cases) {
    EXPECT_EQ(relations(k.a, k.b), k.want) << k.what;
    release_value(k.a);
    release_value(k.b);
  }
}

TEST(Cray, SameElementNodesNeedNoElementComparison) {
  // Distinct voids would answer Z if compared; shared nodes are skipped.
  Value x = A("x"), y = P(A("f"), A("g"));
  Value a = cray_of({copy_value(x), copy_value(y)});
  Value b = cray_of({copy_value(x), copy_value(y)});
  EXPECT_EQ(relations(a, b), "K H H K");
  // One cray against itself: its empty slot still reads as a new Z.
  Value c = cray_of({copy_value(x), nullptr});
  // Passing the same cray twice is no shortcut to "same": a null slot has no shared node to skip.
  // Without an empty slot, as for a below, the answer is a plain yes.
  EXPECT_EQ(relations(c, c), "Z Z H Z");
  EXPECT_EQ(relations(a, a), "K H H K");
  for (Value v : {x, y, a, b, c}) release_value(v);
}

TEST(Cray, Render) {
  // A nested cray renders as its own brackets, while any other element is its printed text behind
  // a quote mark. An empty slot renders like the atom Z.
  struct Case {
    Value c;
    std::string want;
  } cases[] = {
      {make_empty_cray(0), "[]"},
      {cray_of({A("1"), cray_of({A("2")})}),
       std::string("\x5B\x5B\x22\x31\x5D\x5B\x5B\x22\x32\x5D\x5D\x5D")},
      {cray_of({nullptr, A("K")}), "[[\"Z][\"K]]"},
      {cray_of({P(A("f"), A("x")), make_empty_cray(0)}), "[[\"(f x)][]]"},
  };
  for (Case &k : cases) {
    EXPECT_EQ(rendered(k.c), k.want);
    release_value(k.c);
  }
}

TEST(Cray, PrintShowsSlotsInOrder) {
  Value c = cray_of({A("1"), A("K"), nullptr, cray_of({A("x")})});
  EXPECT_EQ(printed(c), "(/ (/ (/ (/ cray 1) K) Z) (/ cray x))");
  release_value(c);
}

TEST(Cray, DeepNestingWithoutNativeRecursion) {
  // [[[...[leaf]...]]] nested a million deep, built twice.
  const int depth = 1000000;
  auto chain = [&](const char *leaf) {
    Value c = cray_of({A(leaf)});
    // Each round wraps c as the only element of a new cray, consuming it, so the finished chain
    // has depth + 1 crays.
    for (int i = 0; i < depth; i++) c = cray_push_back(make_empty_cray(0), c);
    return c;
  };
  // a and b are built separately and share no nodes, so comparing them has to descend to the leaf.
  // c differs only there, which makes the innermost element decide the order.
  Value a = chain("1"), b = chain("1"), c = chain("2");
  EXPECT_EQ(relations(a, b), "K H H K");
  EXPECT_EQ(relations(a, c), "H K K H");
  EXPECT_EQ(relations(c, a), "H K H K");
  std::string r = rendered(a);
  // Each of the depth + 1 crays adds two brackets and the leaf ["1] adds four bytes: 2 * 1000001 +
  // 4 = 2000006.
  EXPECT_EQ(r.size(), (size_t)(2 * (depth + 1) + 4));
  // There are depth + 2 opening brackets, the leaf's included, at offsets 0 to depth + 1. Starting
  // at depth - 1 shows the last three, then the quote and digit, then the first three closing
  // ones.
  EXPECT_EQ(r.substr(depth - 1, 8), "[[[\"1]]]");
  std::string p = printed(a);
  EXPECT_EQ(p.substr(0, 3), "(/ ");
  // Releasing is part of the test too: freeing the outermost cray sets off the release of a
  // million nested ones.
  release_value(a);
  release_value(b);
  release_value(c);
}
