// Node annotation: arities, redex flags, free sets, bracket-text
// concatenations, global names, kinds and spine heads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "language/names.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/charnames.h"
#include "runtime/value_kind.h"

namespace {

Value atom(const char *s) { return make_atom_value(s); }
Value app(Value f, Value x) { return make_application(f, x); }
// ((\ w) body)
Value lam(const char *w, Value body) { return app(app(atom("\\"), atom(w)), body); }
// ((({ w) e) body)
Value let(const char *w, Value e, Value body) {
  return app(app(app(atom("{"), atom(w)), e), body);
}
// A definition of n binders over the body Z.
Value placeholder(int n) {
  // Built from the inside out, so the outermost binder is "a": placeholder(3) binds a, b, c over
  // Z. Past 26 binders the letters start again at "a", and n = 0 gives plain Z.
  Value v = atom("Z");
  for (int i = n - 1; i >= 0; i--) {
    char w[2] = {(char)('a' + i % 26), 0};
    v = lam(w, v);
  }
  return v;
}
// Bit 0 stands for "a", so letters("ad") is 1 + 8 = 9. The text may hold lower-case letters only;
// another byte would shift by a wrong amount.
uint32_t letters(const char *s) {
  uint32_t set = 0;
  for (; *s; s++) set |= uint32_t(1) << (*s - 'a');
  return set;
}

// Definitions made by hand for the tests; whatever the table held under
// those names before is put back afterwards.
class Annotate : public ::testing::Test {
protected:
  // A null value marks a name that had no definition, which TearDown erases instead of setting.
  // The names are kept as bare pointers, so they must outlive the test, as string literals do.
  std::vector<std::pair<const char *, Value>> saved;

  void define(const char *name, Value v) {
    // The old value is copied before the set below replaces it in the table.
    NameValueEntry *e = name_map_find_cstring(definition_table(), name);
    saved.push_back({name, e ? copy_value(e->second) : nullptr});
    name_value_map_set(definition_table(), make_bytes(name), v);
  }
  void SetUp() override {
    define("\\", placeholder(3));
    define("{", placeholder(3));
    define("`", placeholder(1));
    define("K", lam("a", lam("b", atom("a"))));
    define("I", lam("a", atom("a")));
    define("H", lam("a", atom("I")));
    define("J", placeholder(3));
    define("Z", lam("a", atom("Z")));
    define("S", placeholder(3));
    define("foo", atom("1"));
    define("twelve", placeholder(12));
  }
  void TearDown() override {
    // Entries go back first to last, so a name should pass through define only once per test.
    for (auto &[name, old] : saved) {
      if (old) name_value_map_set(definition_table(), make_bytes(name), old);
      else name_value_map_erase(definition_table(), make_bytes(name));
    }
  }
};

} // namespace

// Each argument uses up one of K's two binders, giving 2, 1, 0 and -1; at 0 the term is saturated
// and no longer a normal form. The queries take over the reference they are given, hence the
// copy_value around each node that is used again.
TEST_F(Annotate, ApplicationsOfK) {
  Value k = atom("K");
  Value kx = app(copy_value(k), atom("x"));
  Value kxy = app(copy_value(kx), atom("y"));
  Value kxyz = app(copy_value(kxy), atom("z"));
  EXPECT_EQ(arity_of(copy_value(k)), 2);
  EXPECT_EQ(arity_of(copy_value(kx)), 1);
  EXPECT_TRUE(is_normal_form(copy_value(kx)));
  EXPECT_EQ(arity_of(copy_value(kxy)), 0);
  EXPECT_FALSE(is_normal_form(copy_value(kxy)));
  EXPECT_EQ(arity_of(copy_value(kxyz)), -1);
  // The low six bits are the arity plus 52: 2 gives 54 here, foo's 0 gives 52 (0xB4), and a local
  // variable's 11 gives 63 (0xBF).
  EXPECT_EQ(node_tag(k), 0x80 | 54);
  release_value(k);
  release_value(kx);
  release_value(kxy);
  release_value(kxyz);
}

TEST_F(Annotate, RedexFlagComesFromArguments) {
  Value t = app(atom("K"), app(atom("I"), atom("y")));
  EXPECT_EQ(arity_of(copy_value(t)), 1);
  EXPECT_TRUE(has_redex(copy_value(t)));
  EXPECT_FALSE(is_normal_form(t));
  Value u = app(atom("K"), atom("I"));
  EXPECT_FALSE(has_redex(copy_value(u)));
  EXPECT_TRUE(is_normal_form(u));
  // A redex deep in the function part shows in every node above it.
  Value v = app(app(atom("S"), app(atom("I"), atom("I"))), atom("K"));
  EXPECT_TRUE(has_redex(v));
}

TEST_F(Annotate, LocalVariables) {
  Value a = atom("a");
  // 11 is the value for an unknown arity. Applying such a term leaves it at 11 instead of counting
  // down to 10, so (a b) below is no redex.
  EXPECT_EQ(arity_of(copy_value(a)), 11);
  EXPECT_EQ(free_variables(copy_value(a)), letters("a"));
  EXPECT_EQ(node_tag(a), 0xBF);
  Value ab = app(copy_value(a), atom("b"));
  EXPECT_EQ(arity_of(copy_value(ab)), 11);
  EXPECT_FALSE(has_redex(copy_value(ab)));
  EXPECT_EQ(free_variables(copy_value(ab)), letters("ab"));
  EXPECT_TRUE(is_normal_form(copy_value(ab)));
  EXPECT_FALSE(is_closed(ab));
  release_value(a);
}

TEST_F(Annotate, LambdasBindTheirLetter) {
  Value id = lam("a", atom("a"));
  EXPECT_EQ(free_variables(copy_value(id)), 0u);
  EXPECT_FALSE(has_redex(copy_value(id)));
  // The head "\\" has three binders, and the letter and the body fill two of them, which leaves 1.
  EXPECT_EQ(arity_of(copy_value(id)), 1);
  EXPECT_TRUE(is_closed(id));
  Value open = lam("a", app(atom("b"), atom("a")));
  EXPECT_EQ(free_variables(open), letters("b"));
  // Nothing inside a lambda counts as a redex.
  Value inner = lam("a", app(atom("K"), app(atom("I"), atom("a"))));
  EXPECT_FALSE(has_redex(copy_value(inner)));
  EXPECT_TRUE(is_normal_form(inner));
}

TEST_F(Annotate, StrictLets) {
  // (({ a) E): the value does not see its own binder.
  Value head = app(app(atom("{"), atom("a")), app(atom("a"), atom("d")));
  EXPECT_EQ(free_variables(head), letters("ad"));
  // ((({ a) (b d)) (a c)): free(E) plus the body's set without a.
  Value t = let("a", app(atom("b"), atom("d")), app(atom("a"), atom("c")));
  // The value gives b and d; the body gives a and c, less the bound a.
  EXPECT_EQ(free_variables(t), letters("bcd"));
}

TEST_F(Annotate, ZitsConcatenation) {
  Value z = app(atom("[ab]"), atom("[cd]"));
  EXPECT_TRUE(is_zits_data(copy_value(z)));
  EXPECT_EQ(node_tag(z), 0x40);
  // The second text goes in whole before the first one's closing bracket, so the lengths simply
  // add: 4 + 4 = 8.
  EXPECT_EQ(node_aux(z), 8u); // "[ab[cd]]"
  EXPECT_EQ(arity_of(copy_value(z)), 1);
  EXPECT_FALSE(has_redex(copy_value(z)));
  EXPECT_EQ(free_variables(copy_value(z)), 0u);
  EXPECT_TRUE(is_normal_form(copy_value(z)));
  // Nested to the left: "[ab[cd][cd]]".
  Value zz = app(copy_value(z), atom("[cd]"));
  // A new application has no length until a query annotates it. This check must therefore stand
  // before is_zits, after which the length is 8 + 4 = 12.
  EXPECT_EQ(node_aux(zz), 0u);
  EXPECT_TRUE(is_zits(copy_value(zz)));
  EXPECT_EQ(node_aux(zz), 12u);
  release_value(zz);
  release_value(z);
  // A bracket text applied to anything else is saturated.
  Value n = app(atom("[ab]"), atom("5"));
  // A bracket text has arity 1, so an argument that is not a bracket text brings it to 0.
  EXPECT_EQ(arity_of(copy_value(n)), 0);
  EXPECT_FALSE(is_zits_data(n));
}

TEST_F(Annotate, ZitsConcatenationOfACharacterName) {
  // The name of 'a' is appended as the one character: "[aba]".
  Value z = app(atom("[ab]"), atom("[[[]][[][]][[]]]"));
  EXPECT_TRUE(is_zits_data(copy_value(z)));
  // The name counts as one byte, not as its own length: 4 + 1 = 5.
  EXPECT_EQ(node_aux(z), 5u);
  release_value(z);
  // A concatenation whose flattened text is the name of the space:
  // "[[][[][]]]" + "[[]]" = "[[][[][]][[]]]".
  Value name = app(atom("[[][[][]]]"), atom("[[]]"));
  Value y = app(atom("[ab]"), copy_value(name));
  EXPECT_TRUE(is_zits_data(copy_value(y)));
  // The name's own node keeps its full length, 10 + 4 = 14, while y counts it as one character: 4
  // + 1 = 5.
  EXPECT_EQ(node_aux(name), 14u);
  EXPECT_EQ(node_aux(y), 5u);
  release_value(name);
  release_value(y);
  // Unknown lengths stay unknown.
  std::vector<char> big(size_t(1) << 26, 'x');
  big.front() = '[';
  big.back() = ']';
  // A node from make_atom_raw or make_cray_atom is retained by hand before use, unlike one from
  // make_atom_value. The application u then takes over that reference.
  Node *huge = make_atom_raw(big.data(), (int64_t)big.size());
  retain_node(huge);
  EXPECT_EQ(node_aux(huge), 0u);
  Value u = app(atom("[ab]"), huge);
  EXPECT_TRUE(is_zits_data(copy_value(u)));
  // A length of 0 means unknown; the sum must not come out as 4 + 0 = 4.
  EXPECT_EQ(node_aux(u), 0u);
  release_value(u);
}

TEST_F(Annotate, DefinitionArities) {
  // Twelve binders are reported as 11, the value for unknown.
  EXPECT_EQ(arity_of(atom("twelve")), 11);
  EXPECT_EQ(arity_of(atom("foo")), 0);
  EXPECT_EQ(arity_of(atom("\\")), 3);
  // Unknown arity stays unknown when applied.
  Value t = app(atom("twelve"), atom("1"));
  EXPECT_EQ(arity_of(t), 11);
}

TEST_F(Annotate, OverApplicationStopsAtMinus51) {
  Value t = atom("K");
  // 53 arguments bring K's 2 down to exactly -51, and the 54th below would make it -52. In the
  // tag, -51 is stored as 1; one step lower would be 0, which is what the low six bits of the
  // bracket-text tags 0x40 and 0xC0 hold.
  for (int i = 0; i < 53; i++) t = app(t, atom("K"));
  EXPECT_EQ(arity_of(copy_value(t)), -51);
  t = app(t, atom("K"));
  EXPECT_EQ(arity_of(copy_value(t)), -51);
  // An over-applied term is no zits data, whatever its code.
  EXPECT_FALSE(is_zits_data(t));
}

TEST_F(Annotate, AtomsByFirstByte) {
  // Less 52, the low six bits of these tags give the arities: 0xB4 is 0, 0xB5 is 1, 0xB6 is 2 and
  // 0xBF is the unknown 11. The tag 0xC0 of "[a]" does not follow this coding.
  struct Case {
    const char *text;
    uint8_t tag;
  } cases[] = {
      {"`", 0xB5},   {")", 0xB5},   {"]x", 0xB6}, {"[a]", 0xC0}, {"12", 0xB5},
      {"()", 0xB5},  {"", 0xB5},    {"Ab", 0xB5}, {"A1", 0xB5},  {"K", 0xB6},
      {"foo", 0xB4}, {"q", 0xBF},
  };
  for (const Case &c : cases) {
    Value a = atom(c.text);
    annotate_node(copy_value(a));
    EXPECT_EQ(node_tag(a), c.tag) << c.text;
    release_value(a);
  }
  Node *cray = make_cray_atom(2);
  retain_node(cray);
  EXPECT_EQ(arity_of(copy_value(cray)), 1);
  // For an array atom the field holds the number of slots.
  EXPECT_EQ(node_aux(cray), 2u);
  EXPECT_EQ(free_variables(cray), 0u);
}

TEST_F(Annotate, PlaceMarkerReadsAsClosed) {
  Value m = atom("`");
  // Read as a set of letters, 7 would be a, b and c. The checks below show that it is neither
  // taken for a free set nor passed up to the applications, and that annotating leaves it in
  // place.
  set_aux_field(m, 7); // its source line
  EXPECT_EQ(free_variables(copy_value(m)), 0u);
  EXPECT_TRUE(is_closed(copy_value(m)));
  EXPECT_EQ(node_aux(m), 7u);
  Value t = app(copy_value(m), atom("K"));
  EXPECT_TRUE(is_closed(copy_value(t)));
  EXPECT_EQ(free_variables(t), 0u);
  Value u = app(copy_value(m), atom("c"));
  EXPECT_EQ(free_variables(u), letters("c"));
  EXPECT_EQ(node_aux(m), 7u);
  release_value(m);
}

// K is changed directly in the table, not through define. SetUp has already saved the earlier K,
// so TearDown still restores it.
TEST_F(Annotate, AnnotationIsKeptOnce) {
  Value a = atom("K");
  EXPECT_EQ(arity_of(copy_value(a)), 2);
  // Redefining the name later does not change an annotated node.
  name_value_map_set(definition_table(), make_bytes("K"), atom("1"));
  EXPECT_EQ(arity_of(copy_value(a)), 2);
  Value b = atom("K");
  EXPECT_EQ(arity_of(b), 0);
  release_value(a);
}

TEST_F(Annotate, DeepTermsAnnotateWithoutRecursion) {
  // Ten million levels would overrun the call stack if annotation called itself once per level.
  // Both directions are tried, since a walk could loop along one side and still recurse along the
  // other.
  const int depth = 10000000;
  Value i = atom("I");
  Value k = atom("K");
  // Nested in the argument: (I (I (... (I a)))).
  Value right = atom("a");
  for (int n = 0; n < depth; n++) right = app(copy_value(i), right);
  EXPECT_EQ(free_variables(copy_value(right)), letters("a"));
  EXPECT_EQ(arity_of(copy_value(right)), 0);
  EXPECT_TRUE(has_redex(right));
  // Nested in the function part: ((((K K) K) ...) K).
  Value left = copy_value(k);
  for (int n = 0; n < depth; n++) left = app(left, copy_value(k));
  EXPECT_EQ(arity_of(copy_value(left)), -51);
  EXPECT_TRUE(spine_head_is_combinator(left));
  release_value(i);
  release_value(k);
}

TEST_F(Annotate, FailuresAreAssertions) {
  // EXPECT_DEATH runs its statement in a child process, so the test goes on after each failure.
  // The patterns name the source file that asserts, and must change if a check moves to another
  // file.
  EXPECT_DEATH(annotate_node(atom("nosuchname")),
               "ASSERTION FAILED:runtime/annotate\\.cpp:[0-9]+\n");
  EXPECT_DEATH(annotate_node(atom("\x02")),
               "ASSERTION FAILED:runtime/annotate\\.cpp:[0-9]+\n");
  EXPECT_DEATH(require_closed(atom("a")),
               "ASSERTION FAILED:runtime/annotate\\.cpp:[0-9]+\n");
  EXPECT_DEATH(require_zits(atom("K")),
               "ASSERTION FAILED:runtime/annotate\\.cpp:[0-9]+\n");
  EXPECT_DEATH(require_global_name(make_bytes("aB")),
               "ASSERTION FAILED:language/names\\.cpp:[0-9]+\n");
  // The accepted counterparts run in the test process itself and must return.
  require_closed(atom("K"));
  require_zits(atom("[]"));
  require_global_name(make_bytes("abc"));
}

TEST(AnnotateNames, GlobalNames) {
  struct Case {
    const char *text;
    int length;
    bool global;
  } cases[] = {
      {"_x", 2, true},  {"abc", 3, true},  {"aB", 2, false}, {"", 0, false},
      {"A1", 2, false}, {"A", 1, true},    {"+", 1, true},   {"\\", 1, true},
      {"\x01", 1, true}, {"\xE9", 1, true}, {"(", 1, false},  {"0", 1, false},
      {" ", 1, false},  {"\x7F", 1, true}, {"[", 1, false},  {"{", 1, true},
      {"a\0b", 3, false},
  };
  // The explicit length carries the zero byte of "a\0b" into the check; a C string would end after
  // "a".
  for (const Case &c : cases)
    EXPECT_EQ(is_global_name(make_bytes_from(c.text, c.length)), c.global)
        << c.text;
}

TEST(AnnotateKinds, ValueKinds) {
  struct Case {
    const char *text;
    char kind;
  } atoms[] = {
      {"", 'e'},  {"0", 'i'},   {"05", 'i'}, {"00", 'o'},   {"001", 'o'},
      {"[]", 'u'}, {"()", 'a'}, {"J", 'e'},  {"abc", 'e'}, {"(b)xy", 'a'},
  };
  for (const Case &c : atoms) EXPECT_EQ(value_kind(atom(c.text)), c.kind) << c.text;
  // The leading space alone makes this a real; the eight bytes after it play no part in the kind.
  unsigned char img[9] = {' ', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  Node *real = make_atom_raw(img, 9);
  retain_node(real);
  EXPECT_EQ(value_kind(real), 'r');
  // Even with no slots the atom begins with "\n", which is enough for 'c'.
  Node *cray = make_cray_atom(0);
  retain_node(cray);
  EXPECT_EQ(value_kind(cray), 'c');
  // Atoms are told by their bytes alone: no definitions are needed.
  EXPECT_EQ(value_kind(atom("undefined_name")), 'e');
}

TEST_F(Annotate, ValueKindsOfApplications) {
  // The kind is read from the function part (J K), so the argument x does not matter. In (J x)
  // below, the function part is an atom and the answer is 'e' before any J is looked for.
  EXPECT_EQ(value_kind(app(app(atom("J"), atom("K")), atom("x"))), 'i');
  EXPECT_EQ(value_kind(app(app(atom("J"), atom("H")), atom("x"))), 'o');
  EXPECT_EQ(value_kind(app(app(atom("J"), atom("I")), atom("x"))), 'e');
  EXPECT_EQ(value_kind(app(atom("J"), atom("x"))), 'e');
  EXPECT_EQ(value_kind(app(atom("[a]"), atom("[b]"))), 'u');
  EXPECT_EQ(value_kind(app(atom("K"), atom("K"))), 'e');
}

TEST_F(Annotate, SpineHeads) {
  struct Case {
    const char *head;
    bool lazy;
  } cases[] = {{"K", true}, {"I", true}, {"Z", true}, {"S", false},
               {"foo", false}, {"[ab]", false}};
  for (const Case &c : cases) {
    Value t = app(app(atom(c.head), atom("x")), atom("y"));
    EXPECT_EQ(spine_head_is_combinator(t), c.lazy) << c.head;
    // A bare atom is its own spine head, so it must answer as the applied term does.
    EXPECT_EQ(spine_head_is_combinator(atom(c.head)), c.lazy) << c.head;
  }
  // A bracket-text concatenation is no combinator head.
  EXPECT_FALSE(spine_head_is_combinator(app(atom("[a]"), atom("[b]"))));
  EXPECT_FALSE(spine_head_is_combinator(atom("")));
  // Annotating this undefined name would fail an assertion, as FailuresAreAssertions shows.
  EXPECT_TRUE(is_atom_or_zits(atom("nosuchname"))); // atoms are not annotated
  EXPECT_TRUE(is_atom_or_zits(app(atom("[a]"), atom("[b]"))));
  EXPECT_FALSE(is_atom_or_zits(app(atom("K"), atom("K"))));
}
