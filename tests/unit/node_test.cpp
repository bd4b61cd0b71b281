// Value nodes: layout, counts, texts and release of long structures.
#include <gtest/gtest.h>

#include "runtime/node.h"

// Checks the in-memory form of value nodes: a header with count, tag and cached length, and the
// text from byte 8 on. Tests build atoms, arrays and applications, read them through the
// accessors, and watch reference counts to see who owns what. The later ones cover small integers
// kept beside the text and, in sanitized builds, reads of released cells.
TEST(Node, HeaderLayoutAndAtomText) {
  Value a = make_atom_value("abc");
  EXPECT_EQ(node_refs(a), 1u);
  EXPECT_EQ(node_tag(a), 0x80);
  EXPECT_EQ(memcmp((char *)a + 8, "abc", 4), 0);
  EXPECT_EQ(atom_length_of(a), 3);
  release_value(a);
}

TEST(Node, NumberAndBracketAtomsCacheLength) {
  Value n = make_atom_value("12345");
  // Number and bracket atoms hold their text length in the header's aux field.
  EXPECT_EQ(node_aux(n), 5u);
  Value z = make_atom_value("[ab]cd");
  EXPECT_EQ(node_aux(z), 6u);
  EXPECT_EQ(atom_length_of(z), 6);
  release_value(n);
  release_value(z);
}

TEST(Node, PostLengthFollowsItsPrefix) {
  // "(c)" + 3 data bytes: 'c' is digit 3.
  Node *p = make_atom_raw("(c)x\0y", 6);
  retain_node(p);
  EXPECT_EQ(atom_length_of(p), 6);
  ByteString t = atom_text(p);
  EXPECT_EQ(t->length, 6);
  // Index 4 is the zero byte between x and y. The length comes from the prefix, three bytes of
  // "(c)" plus three of data, so the zero does not end the text.
  EXPECT_EQ(t->data[4], 0);
  release_bytes(t);
  Value e = make_atom_value("()");
  // No digits between the parentheses means no data, leaving just the two prefix bytes.
  EXPECT_EQ(atom_length_of(e), 2);
  release_value(e);
  release_value(p);
}

TEST(Node, RealIsNineBytes) {
  // A space marks the real, and the eight bytes after it are the double 1.0, low byte first. Most
  // are zero, so the length cannot be found by looking for a terminator.
  unsigned char img[9] = {' ', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  Node *r = make_atom_raw(img, 9);
  retain_node(r);
  EXPECT_EQ(atom_length_of(r), 9);
  release_value(r);
}

TEST(Node, CrayReleasesEachSlotOnce) {
  Node *c = make_cray_atom(3);
  // A new array has no owner yet, so the test takes the first reference; the single release below
  // then frees it.
  retain_node(c);
  Value x = make_atom_value("x");
  set_cray_slot(c, 0, copy_value(x));
  // Slot 1 stays unset, so the release must cope with an empty slot between two used ones.
  set_cray_slot(c, 2, copy_value(x));
  EXPECT_EQ(node_refs(x), 3u);
  // One lead byte and three slots of eight bytes: 1 + 3 * 8 = 25.
  EXPECT_EQ(atom_length_of(c), 25);
  release_value(c);
  EXPECT_EQ(node_refs(x), 1u);
  release_value(x);
}

TEST(Node, AssignToSameNodeKeepsCount) {
  Value a = make_atom_value("a");
  // Plain copying of a Value takes no reference: b is an alias and the count stays 1. An assign
  // that released the old node before retaining the new one would free it here.
  Value b = a;
  assign_value(b, a);
  EXPECT_EQ(node_refs(a), 1u);
  release_value(a);
}

TEST(Node, RetainPastLimitIsFatal) {
  // Setting all count bits puts the count at its maximum, so one more retain must abort instead of
  // overflowing.
  EXPECT_DEATH(
      {
        Value a = make_atom_value("a");
        a->header |= REFS_MASK;
        retain_node(a);
      },
      "ASSERTION FAILED:runtime/node\\.h:[0-9]+\n");
}

TEST(Node, LongListsReleaseWithoutRecursion) {
  // A right-nested list and a left-nested spine of ten million cells each.
  Value k = make_atom_value("K");
  Value list = copy_value(k);
  // make_application takes over both arguments, so each cell owns one reference to k and the cell
  // before it.
  for (int i = 0; i < 10000000; i++) list = make_application(copy_value(k), list);
  release_value(list);
  Value spine = copy_value(k);
  for (int i = 0; i < 10000000; i++) spine = make_application(spine, copy_value(k));
  release_value(spine);
  // Each structure held 10,000,001 references to k, one per cell and one at the end. A count of 1
  // shows that all were given back.
  EXPECT_EQ(node_refs(k), 1u);
  release_value(k);
}

TEST(Node, HeadAndTail) {
  Value f = make_atom_value("f");
  Value x = make_atom_value("x");
  // Unlike make_application, apply1 leaves the caller's references alone, so f and x are still
  // released below, as are the head and tail.
  Value app = apply1(f, x);
  Value h = value_head(app), t = value_tail(app);
  EXPECT_EQ(h, f);
  EXPECT_EQ(t, x);
  EXPECT_EQ(first_char(app), 0);
  EXPECT_EQ(first_char(f), 'f');
  // An application has no text and yields an empty string, which the caller must still release.
  ByteString empty = atom_text(app);
  EXPECT_EQ(empty->length, 0);
  release_bytes(empty);
  release_value(h);
  release_value(t);
  release_value(app);
  release_value(f);
  release_value(x);
}

// Number atoms of up to 18 bytes carry the value of a hint text beside it;
// any other text reads as no small integer.
TEST(Node, SmallIntegerWordFollowsTheText) {
  struct Case {
    const char *text;
    bool small;
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"7", true, 7},
      {"07", true, -7}, // a leading 0 marks a negative
      {"999999999999999999", true, 999999999999999999},
      {"099999999999999999", true, -99999999999999999},
      {"1000000000000000000", false, 0}, // 19 bytes
      {"0999999999999999999", false, 0}, // 19 bytes
      {"00", false, 0},                  // a numb
      {"0011", false, 0},
      {"12a", false, 0},
      {"0a", false, 0},
      {"K", false, 0},
      {"[12]", false, 0},
  };
  for (const Case &c : cases) {
    Value v = make_atom_value(c.text);
    // The start value matches no row, so a reader that reports success without storing a number is
    // caught.
    int64_t x = 12345;
    EXPECT_EQ(small_int_of(v, &x), c.small) << c.text;
    if (c.small) {
      EXPECT_EQ(x, c.value) << c.text;
    }
    EXPECT_STREQ((const char *)atom_chars(v), c.text);
    EXPECT_EQ(atom_length_of(v), (int64_t)strlen(c.text));
    release_value(v);
  }
  // Number atoms inside do not make the application a number.
  Value app = make_application(make_atom_value("1"), make_atom_value("2"));
  int64_t x;
  EXPECT_FALSE(small_int_of(app, &x));
  release_value(app);
}

TEST(Node, SmallIntegerAtomsHaveCanonicalTexts) {
  struct Case {
    int64_t value;
    const char *text;
  } cases[] = {{0, "0"}, {5, "5"}, {-5, "05"}, {-10, "010"},
               {999999999999999999, "999999999999999999"},
               {-999999999999999999, "0999999999999999999"}};
  for (const Case &c : cases) {
    // A negative number is written with a leading 0 before its digits, so -10 becomes 010.
    Node *a = make_small_int_atom(c.value);
    retain_node(a);
    EXPECT_STREQ((const char *)atom_chars(a), c.text);
    EXPECT_EQ(node_aux(a), strlen(c.text));
    EXPECT_EQ(node_tag(a), 0x80);
    int64_t x = 0;
    // 19 bytes: the negative of 18 nines carries no word.
    EXPECT_EQ(small_int_of(a, &x), strlen(c.text) <= 18) << c.text;
    if (strlen(c.text) <= 18) {
      EXPECT_EQ(x, c.value);
    }
    release_value(a);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitized build keeps the node pool and poisons released cells: a
// read through a released application or small atom is reported.
TEST(NodeDeathTest, ReadingReleasedPoolCellsIsReported) {
  Value a = make_application(make_atom_value("f"), make_atom_value("x"));
  // The plain pointers keep the cell addresses after the owning values are released, for the reads
  // below.
  Node *app = a;
  release_value(a);
  Value k = make_atom_value("K");
  Node *atom = k;
  release_value(k);
  // The volatile target keeps the compiler from dropping a read whose result is unused.
  EXPECT_DEATH(
      {
        volatile uint64_t h = app->header;
        (void)h;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        volatile uint8_t c = atom_chars(atom)[0];
        (void)c;
      },
      "use-after-poison");
}
#endif
