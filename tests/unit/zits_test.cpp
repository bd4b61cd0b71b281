// Bracket texts: lengths, elements, flattening, the J/K tree conversions,
// the name mapping, the order, long texts and the machine's bracket rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kinds/zits.h"
#include "runtime/annotate.h"
#include "runtime/charnames.h"

namespace {

Value atom(const char *s) { return make_atom_value(s); }
Value atom(const std::string &s) {
  // The length goes along so that NUL bytes stay in the text, unlike with the overload above. The
  // raw node gets a reference here, so the caller can hand the result over or release it like
  // other values.
  Node *a = make_atom_raw(s.data(), (int64_t)s.size());
  retain_node(a);
  return a;
}
Value app(Value f, Value x) { return make_application(f, x); }

std::string bytes_str(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}
// The text of an atom (kept).
std::string text_of(const Value &v) { return bytes_str(atom_text(v)); }
// T(v) (kept).
std::string flat(const Value &v) {
  Value f = zits_flatten(copy_value(v));
  std::string s = text_of(f);
  release_value(f);
  return s;
}
// Atoms as their texts, applications as "(f x)"; small values only.
std::string shape(const Node *v) {
  // Reads up to the first NUL, so a text with a NUL inside prints cut short. The calls below
  // recurse once per level, which rules out the million-node values.
  if (is_atom(v)) return std::string((const char *)atom_chars(v));
  std::string s(1, '(');
  s.append(shape(app_fun(v))).append(1, ' ').append(shape(app_arg(v))).append(1, ')');
  return s;
}
std::string name_of(uint8_t c) {
  // The table is keyed by the one-byte text of the character. A missing entry fails the test but
  // still returns an empty string, so the caller's comparison goes on without a null access.
  NameTextEntry *e = name_text_map_find(char_name_table(), make_bytes_of_char(c));
  EXPECT_NE(e, nullptr);
  return e ? std::string((const char *)e->second->data, (size_t)e->second->length) : "";
}
// The J/K tree of a text written with J and K only, as shape prints it.
std::string list_shape(const char *text) {
  Value l = zits_to_list(atom(text));
  std::string s = shape(l);
  release_value(l);
  return s;
}

// The name of 'a', as the CharacterNames test checks. Where a concatenation has it as its last
// element, it counts as the single character.
const std::string NAME_A = "[[[]][[][]][[]]]";

} // namespace

// ------------------------------------------------------------ lengths

TEST(Zits, Lengths) {
  // A node (f x) stands for the text f with x as one more element, so the lengths add up, outer
  // brackets included: [ab] and [cd] give 4 + 4 = 8. A character's name adds just 1, so [ab] with
  // NAME_A is 5, not 4 + 16.
  struct Case {
    Value v;
    int64_t length;
    const char *flat;
  } cases[] = {
      {atom("[]"), 2, "[]"},
      {atom("[ab]"), 4, "[ab]"},
      {app(atom("[ab]"), atom("[cd]")), 8, "[ab[cd]]"},
      {app(atom("[ab]"), atom(NAME_A)), 5, "[aba]"},
      {app(atom("[]"), atom("[]")), 4, "[[]]"},
      {app(app(atom("[a]"), atom("[b]")), app(atom("[]"), atom("[c]"))), 11, "[a[b][[c]]]"},
      // A concatenation that spells a name is appended as the character.
      {app(atom("[x]"),
           app(app(app(atom("[]"), atom("[[]]")), atom("[[][]]")), atom("[[]]"))),
       4, "[xa]"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(zits_length(copy_value(c.v)), c.length) << shape(c.v);
    EXPECT_EQ(flat(c.v), c.flat) << shape(c.v);
    ByteString inner = zits_bytes(copy_value(c.v));
    // zits_bytes leaves out the outer brackets, so the expected text is c.flat without its first
    // and last byte.
    EXPECT_EQ(bytes_str(inner), std::string(c.flat + 1, strlen(c.flat) - 2));
    release_value(c.v);
  }
}

TEST(Zits, EmptyAndFlattenKeepsAtoms) {
  Value e = atom("[]");
  EXPECT_TRUE(zits_is_empty(copy_value(e)));
  EXPECT_FALSE(zits_is_empty(atom("[a]")));
  EXPECT_FALSE(zits_is_empty(app(atom("[]"), atom("[]"))));
  // Degenerate atoms without inner bytes are empty too.
  EXPECT_TRUE(zits_is_empty(atom("[")));
  EXPECT_TRUE(zits_is_empty(atom("[[")));
  Value f = zits_flatten(copy_value(e));
  // An atom is flat already, so the result is the same node with one more reference, not a new
  // one. Both references are released.
  EXPECT_EQ(f, e);
  release_value(f);
  release_value(e);
}

TEST(Zits, MakeZits) {
  Value v = make_zits(make_bytes("a[b]"));
  EXPECT_EQ(text_of(v), "[a[b]]");
  EXPECT_EQ(zits_length(copy_value(v)), 6);
  release_value(v);
  Value n = make_zits_from("a\0b", 3); // NUL bytes are kept
  EXPECT_EQ(zits_length(copy_value(n)), 5);
  EXPECT_EQ(bytes_str(zits_bytes(n)), std::string("a\0b", 3));
}

// ------------------------------------------------------------ elements

TEST(Zits, FirstAndRestOfAtoms) {
  // zits_first gives the text without its last element, and zits_rest gives that last element. For
  // [[a][b]] these are [[a]] and [b]. A last element that is a single character comes back as its
  // name, since it has to be a text itself.
  struct Case {
    std::string text, first, rest;
  } cases[] = {
      {"[ab]", "[a]", name_of('b')},
      {"[a[bc]]", "[a]", "[bc]"},
      {"[[]]", "[]", "[]"},
      {"[[a][b]]", "[[a]]", "[b]"},
      {"[x[[a]b]]", "[x]", "[[a]b]"},
      {"[ ]", "[]", name_of(' ')},
      {"[\n]", "[]", name_of('\n')},
      {std::string("[a\0]", 4), "[a]", name_of(0)},
      // Brackets without a partner are elements that read as "[]".
      {"[a]]", "[a]", "[]"},
      {"[a[]", "[a]", "[]"},
      {"[]]", "[]", "[]"},
      {"[[a]", "[[]", name_of('a')},
      {"[]]]]", "[]]]", "[]"},
  };
  // The first and last bytes count as the outer brackets whatever is between them. In "[a[]" the
  // inside is "a[", so the last element is a lone bracket, and "[a]" remains.
  for (auto &c : cases) {
    Value v = atom(c.text);
    Value f = zits_first(copy_value(v));
    Value r = zits_rest(copy_value(v));
    EXPECT_EQ(text_of(f), c.first) << c.text;
    EXPECT_EQ(text_of(r), c.rest) << c.text;
    release_value(f);
    release_value(r);
    release_value(v);
  }
}

TEST(Zits, FirstAndRestOfNodes) {
  Value a = atom("[ab]"), b = atom("[cd]");
  Value n = app(copy_value(a), copy_value(b));
  Value f = zits_first(copy_value(n));
  Value r = zits_rest(copy_value(n));
  // On a concatenation no text is built: the two parts are the very nodes it was made from, so the
  // pointers are compared.
  EXPECT_EQ(f, a);
  EXPECT_EQ(r, b);
  for (Value v : {f, r, n, a, b}) release_value(v);
}

TEST(Zits, TextHelpers) {
  ByteString ab = make_bytes("[ab]");
  ByteString last = zits_last(ab);
  // bytes_str releases what it is given, so it gets a shared reference here; last is needed again
  // for the append below.
  EXPECT_EQ(bytes_str(share_bytes(last)), name_of('b'));
  ByteString first = zits_drop_last(ab);
  EXPECT_EQ(bytes_str(share_bytes(first)), "[a]");
  // Appending a character's name writes the character.
  EXPECT_EQ(bytes_str(zits_append(first, last)), "[ab]");
  ByteString group = make_bytes("[cd]");
  EXPECT_EQ(bytes_str(zits_append(first, group)), "[a[cd]]");
  // The result is the offset of the last element in the whole text, opening bracket included: 'b'
  // is at 2. In the nested text below, the group [b[c]] is skipped as one element and also starts
  // at 2.
  EXPECT_EQ(zits_last_start(ab), 2);
  ByteString nested = make_bytes("[a[b[c]]]");
  EXPECT_EQ(zits_last_start(nested), 2);
  ByteString unbalanced = make_bytes("[a]]");
  EXPECT_EQ(zits_last_start(unbalanced), 2);
  EXPECT_EQ(bytes_str(zits_last(unbalanced)), "[]");
  for (ByteString s : {ab, last, first, group, nested, unbalanced}) release_bytes(s);
}

TEST(Zits, CharacterNames) {
  struct Case {
    uint8_t c;
    const char *name;
  } cases[] = {
      {'a', "[[[]][[][]][[]]]"},
      {' ', "[[][[][]][[]]]"},
      {'_', "[[[[][]][[]]]]"},
      {'\n', "[[[[][]][[]]][[]][[]][]]"},
  };
  for (auto &c : cases) {
    char text[4] = {'[', (char)c.c, ']', 0};
    // The character is the one element of the text, so taking the last element yields its name.
    Value r = zits_rest(atom(text));
    EXPECT_EQ(text_of(r), c.name);
    release_value(r);
  }
  // The one-byte text 0xA0 is the digit 9 of class 2, position 9.
  ByteString nine = make_bracket_name(9 + 145);
  // One name reached by two routes: looked up by its byte, and built from the number 9 + 145 =
  // 154. 0xA0 is 160, the code that class 2 gives '9' in the next test.
  EXPECT_EQ(name_of(0xA0), bytes_str(nine));
}

TEST(Zits, CharCodeClasses) {
  // Class 2 folds upper and lower case and numbers the letters from A = 1 to Z = 26, except that J
  // is 0 and the comma has its place, 10. Class 1 adds 128, so 'a' (97) gives 225; class 3 gives
  // the byte itself.
  struct Case {
    int cls;
    uint8_t c;
    int code;
  } cases[] = {
      {2, 'A', 1},   {2, 'a', 1},   {2, 'J', 0},     {2, 'j', 0},   {2, 'Z', 26},
      {2, ',', 10},  {2, '(', 27},  {2, '[', 31},    {2, '_', 32},  {2, '~', 127},
      {2, '=', 142}, {2, '\\', 143}, {2, '?', 150},  {2, '0', 151}, {2, '9', 160},
      {2, ']', 255}, {2, ' ', ' '}, {2, '\n', '\n'}, {1, 'a', 'a' + 128},
      {1, '[', '[' + 128},          {3, 'x', 'x'},   {3, '[', '['},
  };
  for (auto &c : cases) EXPECT_EQ(char_code(c.cls, c.c), c.code) << c.cls << " " << c.c;
}

// ------------------------------------------------------------ J/K trees

TEST(Zits, ToList) {
  // The empty text is K, and each further element e turns the tree l so far into ((J l) tree(e)).
  // So [[][]] goes from K to ((J K) K) and then to ((J ((J K) K)) K).
  EXPECT_EQ(list_shape("[]"), "K");
  EXPECT_EQ(list_shape("[[]]"), "((J K) K)");
  EXPECT_EQ(list_shape("[[][]]"), "((J ((J K) K)) K)");
  EXPECT_EQ(list_shape("[[[]]]"), "((J K) ((J K) K))");
  // A character is the tree of its name.
  EXPECT_EQ(list_shape("[a]"), "((J K) " + list_shape(NAME_A.c_str()) + ")");
  std::string tree = list_shape(NAME_A.c_str());
  for (char c : tree) EXPECT_TRUE(strchr("JK() ", c)) << tree;
  // A node is ((J list(a)) list(b)).
  Value n = zits_to_list(app(atom("[[]]"), atom("[]")));
  EXPECT_EQ(shape(n), "((J ((J K) K)) K)");
  release_value(n);
  // Unpartnered brackets read as "[]" elements: "[a]]" is "[a" "[]"...
  EXPECT_EQ(list_shape("[]]"), "((J K) K)");
  // Inside the outer brackets is "[[]": a lone bracket, read as [], and then a real []. That makes
  // two empty elements, the same tree as for [[][]].
  EXPECT_EQ(list_shape("[[[]]"), "((J ((J K) K)) K)");
}

TEST(Zits, ListToZits) {
  Value k = atom("K");
  // Just the first byte of an atom counts, so Jay and Kappa pass as J and K. Z is the answer for a
  // wrong constructor, a J with one or three arguments, or a bad leaf deep inside.
  struct Case {
    Value tree;
    const char *text;
  } cases[] = {
      {atom("K"), "[]"},
      {app(app(atom("J"), atom("K")), atom("K")), "[[]]"},
      {app(app(atom("Jay"), atom("Kappa")), atom("K")), "[[]]"},
      {app(app(atom("H"), atom("K")), atom("K")), "Z"},
      {atom("I"), "Z"},
      {app(atom("J"), atom("K")), "Z"},
      {app(app(app(atom("J"), atom("K")), atom("K")), atom("K")), "Z"},
      {app(app(atom("J"), atom("K")), app(app(atom("J"), atom("K")), atom("Q"))), "Z"},
      {atom("[ab]"), "Z"},
  };
  for (auto &c : cases) {
    // The printed form is taken first because list_to_zits uses up the tree.
    std::string s = shape(c.tree);
    Value z = list_to_zits(c.tree);
    EXPECT_EQ(text_of(z), c.text) << s;
    release_value(z);
  }
  release_value(k);
}

TEST(Zits, RoundTrips) {
  // text and back differ where a group spells a character's name. The character and the group have
  // the same J/K tree, so the way back can't tell them apart and picks the character.
  struct Case {
    std::string text, back;
  } cases[] = {
      {"[]", "[]"},
      {"[ab[cd]]", "[ab[cd]]"},
      {"[[[a]b]c[]]", "[[[a]b]c[]]"},
      {std::string("[\0\x01\xff]", 5), std::string("[\0\x01\xff]", 5)},
      // A group spelling a character's name comes back as the character.
      {"[x" + NAME_A + "]", "[xa]"},
      {"[" + NAME_A + "]", "[a]"},
  };
  for (auto &c : cases) {
    Value z = list_to_zits(zits_to_list(atom(c.text)));
    EXPECT_EQ(text_of(z), c.back) << c.text;
    release_value(z);
  }
  Value n = list_to_zits(zits_to_list(app(atom("[ab]"), atom("[cd]"))));
  EXPECT_EQ(text_of(n), "[ab[cd]]");
  release_value(n);
}

// ------------------------------------------------------------ name mapping

TEST(Zits, MapNames) {
  Value ab = atom("[ab]");
  Value m = zits_map_names(copy_value(ab));
  // With no bracket group inside, there is nothing to split off.
  EXPECT_EQ(m, ab); // the argument itself
  release_value(m);
  release_value(ab);
  // Each group becomes the argument of an application, and characters stay together in an atom.
  // [a[b][[]]] starts as [a], takes [b] as its argument, then the group [[]], which itself maps to
  // ([] []). A group that is a character's name stays whole.
  struct Case {
    Value v;
    const char *shape;
    bool same_bytes = true;
  } cases[] = {
      {atom("[]"), "[]"},
      {atom("[[]]"), "([] [])"},
      {atom("[a[b][[]]]"), "(([a] [b]) ([] []))"},
      {atom("[[a][b]]"), "(([] [a]) [b])"},
      {atom("[x" + NAME_A + "]"), "[x[[[]][[][]][[]]]]"},
      {atom("[a]]"), "([a] [])", false}, // a lone bracket maps as "[]"
      {app(atom("[ab]"), atom("[[]]")), "([ab] ([] []))"},
      {app(atom("[ab]"), atom(NAME_A)), "[aba]"},
      {app(app(atom("[]"), atom("[c]")), atom("[d[]]")), "(([] [c]) ([d] []))"},
  };
  for (auto &c : cases) {
    // Taken before the call, which uses up c.v. The flattened result must match it, except for
    // "[a]]", whose lone bracket turns into two and gives "[a[]]".
    std::string before = flat(c.v);
    Value r = zits_map_names(c.v);
    EXPECT_EQ(shape(r), c.shape) << before;
    if (c.same_bytes) {
      EXPECT_EQ(flat(r), before);
    }
    release_value(r);
  }
}

// ------------------------------------------------------------ order

TEST(Zits, Order) {
  struct Case {
    Value a, b;
    int order;
  } cases[] = {
      {atom("[a]"), atom("[b]"), -1},
      {atom("[a]"), atom("[a]"), 0},
      {atom("[]"), atom("[]"), 0},
      {atom("[ab]"), atom("[a]"), 1},
      {atom("[a]"), atom("[ab]"), -1},
      {atom("[\xff]"), atom("[a]"), 1}, // unsigned bytes
      {app(atom("[ab]"), atom("[cd]")), atom("[ab[cd]]"), 0},
      {app(atom("[ab]"), atom(NAME_A)), atom("[abb]"), -1},
  };
  for (auto &c : cases) {
    std::string s = shape(c.a) + " vs " + shape(c.b);
    EXPECT_EQ(zits_compare(c.a, c.b), c.order) << s;
    // zits_compare keeps its operands, but the other two calls use theirs up. So zits_less gets
    // copies, and zits_greater_equal, coming last, gets the originals.
    EXPECT_EQ(zits_less(copy_value(c.a), copy_value(c.b)), c.order < 0) << s;
    EXPECT_EQ(zits_greater_equal(c.a, c.b), c.order >= 0) << s;
  }
}

// ------------------------------------------------------------ the machine

TEST(Zits, MachineRule) {
  Value r = reduce_zits_head(atom("[]"), atom("G"));
  EXPECT_EQ(shape(r), "((G (X J)) K)"); // emptiness comes first
  release_value(r);
  // With a nonempty text and an atom starting with G, the text is split into ((V first) rest),
  // where the rest is the last element, so 'b' appears as its name.
  r = reduce_zits_head(atom("[ab]"), atom("Go"));
  EXPECT_EQ(shape(r), "((V [a]) " + name_of('b') + ")");
  release_value(r);
  r = reduce_zits_head(app(atom("[a]"), atom("[]")), atom("G"));
  EXPECT_EQ(shape(r), "((V [a]) [])");
  release_value(r);
  r = reduce_zits_head(atom("[[]]"), atom("f"));
  EXPECT_EQ(shape(r), "((f (X J)) ((J K) K))");
  release_value(r);
  // An application with G at its head is not the atom G, so the text is passed on as its J/K tree,
  // as for f.
  r = reduce_zits_head(atom("[[]]"), app(atom("G"), atom("x")));
  EXPECT_EQ(shape(r), "(((G x) (X J)) ((J K) K))");
  release_value(r);
}

// ------------------------------------------------------------ long texts

TEST(Zits, LongAtomsKeepTheirLength) {
  size_t entries = zits_side_entries;
  // Five bytes more than AUX_LIMIT, so the node's aux field stays 0 and the length has to come
  // from elsewhere. The NUL at offset 10 shows that it isn't found by scanning for the end.
  int64_t n = (int64_t)AUX_LIMIT + 5;
  std::string text(n, 'a');
  text[0] = '[';
  text[n - 1] = ']';
  text[10] = '\0'; // a NUL byte written into the text
  text[n - 2] = 'b';
  Value v = atom(text);
  EXPECT_EQ(node_aux(v), 0u);
  EXPECT_EQ(zits_length(copy_value(v)), n);
  EXPECT_EQ(atom_length(copy_value(v)), n);
  ByteString t = atom_text(v);
  EXPECT_EQ(t->length, n);
  release_bytes(t);
  EXPECT_EQ((int64_t)bytes_str(zits_bytes(copy_value(v))).size(), n - 2);
  Value r = zits_rest(copy_value(v));
  EXPECT_EQ(text_of(r), name_of('b'));
  release_value(r);
  Value f = zits_first(copy_value(v));
  EXPECT_EQ(zits_length(copy_value(f)), n - 1);
  release_value(f);

  // A concatenation over it does not cache its length.
  Value c = app(copy_value(v), atom("[x]"));
  EXPECT_TRUE(node_is_zits_data(c));
  EXPECT_EQ(node_aux(c), 0u);
  EXPECT_EQ(zits_length(copy_value(c)), n + 3);
  // The lengths still add up without a cached value: 2 for [] and n + 3 for c.
  Value c2 = app(atom("[]"), copy_value(c));
  EXPECT_EQ(zits_length(copy_value(c2)), n + 5);
  EXPECT_EQ(zits_compare(c, c), 0);
  // Without its closing bracket, v is a prefix of c, and the shorter text comes first. Comparing
  // that bracket as a byte would give 1, since ']' is above the '[' that c has there.
  EXPECT_EQ(zits_compare(v, c), -1);

  // Its address is one flattened copy, kept while the node lives.
  const uint8_t *p = zits_text_address(c);
  EXPECT_EQ(p, zits_text_address(c));
  EXPECT_EQ(memcmp(p, text.data(), (size_t)n - 1), 0);
  // The five bytes are "[x]]" and the NUL after it, so the flattened copy must be terminated.
  EXPECT_EQ(memcmp(p + n - 1, "[x]]", 5), 0);
  EXPECT_GT(zits_side_entries, entries);
  Value flat_c = zits_flatten(copy_value(c2));
  EXPECT_EQ(zits_length(flat_c), n + 5);
  release_value(c2);
  release_value(c);
  release_value(v);
  // c2 holds c, and c holds v, so the side entries can go back to the starting count once the last
  // of these references is gone.
  EXPECT_EQ(zits_side_entries, entries);
}

TEST(Zits, AddressOfShortConcatenation) {
  size_t entries = zits_side_entries;
  Value a = atom("[ab]");
  // An atom gives the address of its own bytes, so no side entry is made; the concatenation below
  // needs one for its flattened copy.
  EXPECT_EQ(zits_text_address(a), atom_chars(a));
  Value c = app(copy_value(a), atom("[cd]"));
  const uint8_t *p = zits_text_address(c);
  EXPECT_STREQ((const char *)p, "[ab[cd]]");
  EXPECT_EQ(zits_side_entries, entries + 1);
  release_value(c);
  EXPECT_EQ(zits_side_entries, entries);
  release_value(a);
}

// ------------------------------------------------------------ a million

TEST(Zits, MillionElementsConvert) {
  const int n = 1000000;
  std::string text = "[";
  for (int i = 0; i < n; i++) text += "[]";
  text += "]";
  Value v = atom(text);
  // The tree nests a million J cells to the left, one for each element. Comparing texts checks it
  // without the recursive shape.
  Value back = list_to_zits(zits_to_list(copy_value(v)));
  EXPECT_EQ(zits_compare(v, back), 0);
  release_value(back);
  Value m = zits_map_names(copy_value(v));
  EXPECT_EQ(zits_compare(v, m), 0);
  release_value(m);
  release_value(v);
}

TEST(Zits, MillionDeepNesting) {
  const int n = 1000000;
  std::string text(n, '[');
  text += std::string(n, ']');
  Value v = atom(text);
  Value list = zits_to_list(copy_value(v));
  Value back = list_to_zits(list);
  EXPECT_EQ(text_of(back), text);
  release_value(back);
  Value m = zits_map_names(copy_value(v));
  EXPECT_EQ(zits_compare(v, m), 0);
  release_value(m);
  Value f = zits_first(copy_value(v));
  // The outermost text has a single element, the whole nested rest, so dropping it leaves the
  // empty text.
  EXPECT_EQ(text_of(f), "[]");
  release_value(f);
  release_value(v);
}

TEST(Zits, MillionNodeConcatenations) {
  const int n = 1000000;
  // Left-deep: (((([] [a]) [a]) [a]) ...) flattens to "[[a][a]...]".
  Value left = atom("[]");
  for (int i = 0; i < n; i++) left = app(left, atom("[a]"));
  // Right-deep: ([] ([] (... []))) flattens to "[[[...]]]".
  Value right = atom("[]");
  for (int i = 0; i < n; i++) right = app(atom("[]"), right);
  // Each [a] adds 3 bytes to the left chain, and each level of the right one adds a pair of
  // brackets, on top of the 2 bytes of the starting [].
  EXPECT_EQ(zits_length(copy_value(left)), 2 + 3 * (int64_t)n);
  EXPECT_EQ(zits_length(copy_value(right)), 2 + 2 * (int64_t)n);
  std::string expect_left = "[";
  for (int i = 0; i < n; i++) expect_left += "[a]";
  expect_left += "]";
  EXPECT_EQ(flat(left), expect_left);
  Value same = atom(expect_left);
  EXPECT_EQ(zits_compare(left, same), 0);
  EXPECT_EQ(zits_compare(left, right), 1); // 'a' after '['
  Value back = list_to_zits(zits_to_list(copy_value(right)));
  EXPECT_EQ(zits_compare(right, back), 0);
  release_value(back);
  Value m = zits_map_names(copy_value(left));
  EXPECT_EQ(zits_compare(left, m), 0);
  release_value(m);
  for (Value v : {left, right, same}) release_value(v);
}
