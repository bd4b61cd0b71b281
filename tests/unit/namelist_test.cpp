// Name lists: the list operations and the binder and unbound-name queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/namelist.h"

namespace {

Value A(const char *text) { return make_atom_value(text); }
Value ap(Value f, Value x) { return make_application(f, x); }
Value lam(const char *x, Value body) { return ap(ap(A("\\"), A(x)), body); }
Value let(const char *x, Value e, Value body) {
  return ap(ap(ap(A("{"), A(x)), e), body);
}

// A list from its element texts, ending in "()".
NameList L(std::vector<const char *> names) {
  NameList r = make_empty_list();
  for (size_t i = names.size(); i-- > 0;) r = ap(A(names[i]), r);
  return r;
}

// "a b c |()": the element texts and the ending atom; the list is kept.
std::string show(const Value &list) {
  std::string s;
  const Node *p = list;
  for (; is_app(p); p = app_arg(p)) {
    s.append((const char *)atom_chars(app_fun(p)),
             (size_t)atom_length_of(app_fun(p)));
    s += ' ';
  }
  s += '|';
  s.append((const char *)atom_chars(p), (size_t)atom_length_of(p));
  return s;
}

std::string take(NameList list) {
  std::string s = show(list);
  release_value(list);
  return s;
}

// A distinct lower-case word for each i.
std::string word(int i) {
  std::string s = "w";
  do {
    s += (char)('a' + i % 26);
    i /= 26;
  } while (i);
  return s;
}

} // namespace

TEST(NameList, EmptyAndSingleton) {
  EXPECT_EQ(take(make_empty_list()), "|()");
  EXPECT_EQ(take(singleton_list(A("x"))), "x |()");
  EXPECT_EQ(list_length(make_empty_list()), 0);
  EXPECT_EQ(list_length(L({"a", "b", "c"})), 3);
  // Any atom ends a list.
  EXPECT_EQ(list_length(ap(A("a"), A("K"))), 1);
}

TEST(NameList, UnionTable) {
  struct Case {
    std::vector<const char *> a, b;
    const char *expected;
  };
  const std::vector<Case> cases = {
      {{"a", "c"}, {"b", "c"}, "a b c |()"},
      {{}, {"b"}, "b |()"},
      {{"a"}, {}, "a |()"},
      {{}, {}, "|()"},
      {{"a", "ab"}, {"ab", "b"}, "a ab b |()"},
      {{"x", "y"}, {"x", "y"}, "x y |()"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(name_list_union(L(c.a), L(c.b))), c.expected);
}

TEST(NameList, UnionSharesTailsAndKeepsTheFirstListsElement) {
  NameList a = L({"a", "c"});
  NameList b = L({"c", "d", "e"});
  Node *a_c = app_fun(app_arg(a));
  Node *b_tail = app_arg(b); // (d (e ()))
  NameList u = name_list_union(copy_value(a), copy_value(b));
  EXPECT_EQ(show(u), "a c d e |()");
  EXPECT_EQ(app_fun(app_arg(u)), a_c);
  EXPECT_EQ(app_arg(app_arg(u)), b_tail);
  release_value(u);
  // With one side empty the other comes back as it is.
  NameList e = name_list_union(make_empty_list(), copy_value(b));
  EXPECT_EQ(e, b);
  release_value(e);
  release_value(a);
  release_value(b);
}

TEST(NameList, Member) {
  struct Case {
    std::vector<const char *> list;
    const char *name;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{"a", "b"}, "a", true},  {{"a", "b"}, "b", true},
      {{"a", "b"}, "ab", false}, {{"a", "b"}, "c", false},
      {{}, "a", false},          {{"b"}, "a", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(name_list_member(L(c.list), A(c.name)), c.expected) << c.name;
}

TEST(NameList, InsertTable) {
  struct Case {
    std::vector<const char *> list;
    const char *name;
    const char *expected;
  };
  const std::vector<Case> cases = {
      {{"a", "b"}, "ab", "a ab b |()"}, // a proper prefix sorts first
      {{}, "x", "x |()"},
      {{"b"}, "a", "a b |()"},
      {{"a"}, "b", "a b |()"},
      {{"a", "b"}, "b", "a b |()"},
      {{"[+]", "foo"}, "a", "[+] a foo |()"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(name_list_insert(L(c.list), A(c.name))), c.expected);
}

TEST(NameList, InsertOfAPresentNameKeepsTheListsElement) {
  NameList l = L({"a", "b", "c"});
  NameList same = name_list_insert(copy_value(l), A("a"));
  EXPECT_EQ(same, l);
  release_value(same);
  Node *b_cell = app_arg(l);
  NameList r = name_list_insert(copy_value(l), A("b"));
  EXPECT_NE(r, l);                // the cell of a is new
  EXPECT_EQ(app_arg(r), b_cell);  // from b on the list is shared
  release_value(r);
  release_value(l);
}

TEST(NameList, RemoveTable) {
  struct Case {
    std::vector<const char *> list;
    const char *name;
    const char *expected;
  };
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, "b", "a c |()"}, {{"a", "b", "c"}, "a", "b c |()"},
      {{"a", "b", "c"}, "c", "a b |()"}, {{"a", "b"}, "ab", "a b |()"},
      {{"a"}, "a", "|()"},               {{}, "a", "|()"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(name_list_remove(L(c.list), A(c.name))), c.expected);
}

TEST(NameList, RemoveSharesOrRebuilds) {
  NameList l = L({"b", "d"});
  // Sorting before every element: the very same list.
  NameList r1 = name_list_remove(copy_value(l), A("a"));
  EXPECT_EQ(r1, l);
  release_value(r1);
  // Missing after some elements: an equal list, new cells before the place.
  NameList r2 = name_list_remove(copy_value(l), A("c"));
  EXPECT_EQ(show(r2), "b d |()");
  EXPECT_NE(r2, l);
  EXPECT_EQ(app_arg(r2), app_arg(l));
  release_value(r2);
  // Removing the first element gives the rest itself.
  NameList r3 = name_list_remove(copy_value(l), A("b"));
  EXPECT_EQ(r3, app_arg(l));
  release_value(r3);
  release_value(l);
}

TEST(NameList, UnboundNamesTable) {
  struct Case {
    const char *what;
    Value term;
    const char *expected;
  };
  std::vector<Case> cases = {
      {"lambda x over (x y)", lam("x", ap(A("x"), A("y"))), "y |()"},
      {"identity", lam("x", A("x")), "|()"},
      {"let x = x in x: the value does not see its binder",
       let("x", A("x"), A("x")), "x |()"},
      {"let hides the binder in the body", let("x", A("y"), ap(A("x"), A("z"))),
       "y z |()"},
      {"globals, operators and letters",
       ap(ap(A("+"), A("foo")), ap(A("K"), A("a"))), "+ K a foo |()"},
      {"numbers, byte and bracket texts are never listed",
       ap(ap(A("12"), A("()")), ap(A("[ab]"), A("0"))), "|()"},
      {"the binder heads themselves are not listed", ap(A("{"), A("\\")),
       "|()"},
      {"a bracket binder hides its operator",
       lam("[+]", ap(ap(A("+"), A("1")), A("f"))), "f |()"},
      {"an inner binder only hides its own body",
       ap(lam("foo", A("foo")), A("foo")), "foo |()"},
      {"shadowing", lam("x", ap(lam("x", A("x")), A("x"))), "|()"},
      {"a lone name", A("foo"), "foo |()"},
      {"a lone number", A("42"), "|()"},
  };
  for (Case &c : cases)
    EXPECT_EQ(take(unbound_names(c.term)), c.expected) << c.what;
}

TEST(NameList, UnboundNamesListsTheFirstFreeOccurrence) {
  // let x = x in x: the element is the x of the value.
  Value value_x = A("x");
  Value t = let("x", copy_value(value_x), A("x"));
  NameList r = unbound_names(t);
  ASSERT_EQ(list_length(copy_value(r)), 1);
  EXPECT_EQ(app_fun(r), value_x);
  release_value(r);
  // (f f): the function part's atom.
  Value f1 = A("f");
  r = unbound_names(ap(copy_value(f1), A("f")));
  EXPECT_EQ(app_fun(r), f1);
  release_value(r);
  release_value(f1);
  release_value(value_x);
}

TEST(NameList, BinderQueries) {
  auto term = [] {
    return lam("a", lam("foo", let("[+]", A("1"), ap(A("a"), lam("foo", A("b"))))));
  };
  EXPECT_EQ(take(nonletter_binders(term())), "[+] foo |()");
  EXPECT_EQ(take(letter_binders(term())), "a |()");
  // Without applications nothing is bound and at most one name is free.
  EXPECT_EQ(take(nonletter_binders(A("foo"))), "|()");
  EXPECT_EQ(take(letter_binders(A("x"))), "|()");
  // A binder node needs an atom binder; pair binders are not listed.
  EXPECT_EQ(take(nonletter_binders(let("x", A("1"), A("x")))), "|()");
  EXPECT_EQ(
      take(nonletter_binders(ap(ap(ap(A("{"), ap(A("pa"), A("qb"))), A("e")),
                                A("pa")))),
      "|()");
  // The partial form (\ x) alone is still a binder node.
  EXPECT_EQ(take(letter_binders(ap(A("\\"), A("x")))), "x |()");
}

TEST(NameList, BinderElementsAreNewAtoms) {
  Value binder = A("foo");
  NameList r = nonletter_binders(ap(ap(A("\\"), copy_value(binder)), A("1")));
  EXPECT_EQ(show(r), "foo |()");
  EXPECT_NE(app_fun(r), binder);
  release_value(r);
  release_value(binder);
}

TEST(NameList, MillionElementTerms) {
  const int n = 1000000;
  // A right-nested list of distinct names: all of them are free.
  Value list = make_empty_list();
  for (int i = n - 1; i >= 0; i--) list = ap(A(word(i).c_str()), list);
  NameList free_names = unbound_names(copy_value(list));
  EXPECT_EQ(list_length(copy_value(free_names)), n);
  // Merging it with itself, inserting and removing at the far end.
  NameList u = name_list_union(copy_value(free_names), copy_value(free_names));
  EXPECT_EQ(list_length(copy_value(u)), n);
  u = name_list_insert(u, A("zzz"));
  EXPECT_EQ(list_length(copy_value(u)), n + 1);
  EXPECT_TRUE(name_list_member(copy_value(u), A("zzz")));
  u = name_list_remove(u, A("zzz"));
  EXPECT_EQ(list_length(copy_value(u)), n);
  release_value(u);
  release_value(free_names);
  release_value(list);

  // A million nested lambdas binding those names over the first one.
  Value chain = A(word(0).c_str());
  for (int i = 0; i < n; i++) chain = lam(word(i).c_str(), chain);
  EXPECT_EQ(take(unbound_names(copy_value(chain))), "|()");
  EXPECT_EQ(list_length(nonletter_binders(copy_value(chain))), n);
  EXPECT_EQ(take(letter_binders(copy_value(chain))), "|()");
  release_value(chain);

  // Left-nested: ((((f x) x) x) ...).
  Value left = A("f");
  for (int i = 0; i < n; i++) left = ap(left, A("x"));
  EXPECT_EQ(take(unbound_names(left)), "f x |()");
}

TEST(NameListDeath, UnboundNamesNeedsDefinableBinders) {
  // The binder "12" has no key: the check of normalize_name fails.
  EXPECT_DEATH(unbound_names(lam("12", A("x"))),
               "ASSERTION FAILED:language/names\\.cpp:[0-9]+\n");
}
