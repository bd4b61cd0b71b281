// The value printer: juxtaposition, parentheses, reals, byte texts, arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kinds/post.h"
#include "kinds/show.h"

namespace {

Value A(const char *t) { return make_atom_value(t); }
Value P(Value f, Value x) { return make_application(f, x); }

// Copies by the stored length, so a NUL byte would not cut the text short, and releases the bytes
// that show_value hands over before the copy returns.
std::string shown(Value v) {
  ByteString s = show_value(v);
  std::string r((const char *)s->data, (size_t)s->length);
  release_bytes(s);
  return r;
}

// The image is one space byte and then the eight raw bytes of the double. The length 9 has to be
// passed because those bytes can be zero: 1.5 has six zero bytes.
Value real_atom(double d) {
  unsigned char img[9] = {' '};
  memcpy(img + 1, &d, 8);
  Node *r = make_atom_raw(img, 9);
  retain_node(r);
  return r;
}

} // namespace

TEST(Show, Juxtaposition) {
  struct Case {
    Value v;
    const char *want;
  } cases[] = {
      {A("K"), "K"},
      {P(A("K"), A("x")), "Kx"},
      {P(P(A("S"), A("K")), A("K")), "SKK"},
      {P(A("f"), A("x")), "(f x)"},
      {P(P(A("f"), A("x")), A("y")), "(f x y)"},
      {P(A("f"), A("12")), "f12"},
      {P(A("5"), A("6")), "(5 6)"},
      {P(A("f"), A("_")), "(f _)"},
      {P(P(A("g"), A("5")), A("6")), "(g5 6)"},
      {P(A("f"), A("[ab]")), "f[ab]"},
      {P(A("f"), P(A("g"), A("x"))), "(f (g x))"},
      {P(A("f"), P(A("K"), A("x"))), "(f Kx)"},
      {A(""), "()"},
      {A(")cyc"), "()"},
      {P(A("]"), A("['[\"x]]")), "()['[\"x]]"},
  };
  // Each row differs from a neighbour in one thing. A digit may touch a letter, as in f12, while 5
  // applied to 6 keeps a space, since 56 would read as one number.
  for (auto &c : cases) EXPECT_EQ(shown(c.v), c.want);
}

TEST(Show, UnbalancedBracketArgumentIsNoGroup) {
  // "[a" has no partner: rule 3 parenthesises it.
  EXPECT_EQ(shown(P(A("f"), A("[a"))), "(f [a)");
}

TEST(Show, RealsPostsArrays) {
  EXPECT_EQ(shown(real_atom(1.5)), "real[1.500000e+00]");
  EXPECT_EQ(shown(P(A("f"), real_atom(1.5))), "(f real[1.500000e+00])");
  // Three of the five bytes are shown as escapes: the newline as [p], the opening bracket as [q]
  // and the closing one as [r].
  EXPECT_EQ(shown(make_post(make_bytes_from("a\n[b]", 5))), "cape[a[p][q]b[r]]");
  EXPECT_EQ(shown(make_post(make_bytes(""))), "cape[]");
  Node *c = make_cray_atom(2);
  retain_node(c);
  set_cray_slot(c, 0, A("1"));
  set_cray_slot(c, 1, A("K"));
  EXPECT_EQ(shown(c), "(/ (/ cray 1) K)");
  Node *e = make_cray_atom(2);
  retain_node(e);
  // Slot 0 is left unset, so it prints as Z.
  set_cray_slot(e, 1, A("x"));
  EXPECT_EQ(shown(e), "(/ (/ cray Z) x)");
}

TEST(Show, MillionElementListPrints) {
  Value list = A("K");
  // The list grows on the argument side, a million levels deep, so a printer that recursed per
  // element would need that many stack frames.
  for (int i = 0; i < 1000000; i++) list = P(P(A("V"), A("1")), list);
  ByteString s = show_value(list);
  EXPECT_GT(s->length, 1000000);
  release_bytes(s);
}
