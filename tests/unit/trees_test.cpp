// Byte and bit trees: StringTree and RealBitTree shapes and readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kinds/trees.h"

namespace {

Value atom(const char *s) { return make_atom_value(s); }
// Builds ((c x) y), the two-argument cell that the trees here are made of, and takes over the
// references to x and y.
Value cell(const char *c, Value x, Value y) {
  return make_application(make_application(atom(c), x), y);
}

// The byte tree of b with constructor c; leaves one / zero (the root's
// constructor may differ).
Value byte_tree(int b, const char *c, const char *one, const char *zero,
                const char *root = nullptr) {
  Value l[8];
  // Leaf k, counted from the left, holds bit k, so the lowest bit comes first: 0x01 puts one in
  // the leftmost leaf, 0x80 in the rightmost.
  for (int k = 0; k < 8; k++) l[k] = atom((b >> k) & 1 ? one : zero);
  Value low = cell(c, cell(c, l[0], l[1]), cell(c, l[2], l[3]));
  Value high = cell(c, cell(c, l[4], l[5]), cell(c, l[6], l[7]));
  // Just the top cell takes the other constructor; the six below keep c. With root V over J cells
  // the value fails as a string byte by its root alone.
  return cell(root ? root : c, low, high);
}
Value string_byte(int b) { return byte_tree(b, "J", "I", "H"); }
Value bit_byte(int b) { return byte_tree(b, "V", "K", "H"); }

// The RealBitTree of 8 bytes, byte 0 leftmost.
Value bit_tree(const uint8_t bytes[8], int odd_leaf_byte = -1) {
  Value b[8];
  for (int j = 0; j < 8; j++)
    b[j] = j == odd_leaf_byte ? byte_tree(bytes[j], "V", "I", "H") : bit_byte(bytes[j]);
  return cell("V", cell("V", cell("V", b[0], b[1]), cell("V", b[2], b[3])),
              cell("V", cell("V", b[4], b[5]), cell("V", b[6], b[7])));
}

std::string str(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}

} // namespace

TEST(Trees, BitWeight) {
  EXPECT_EQ(tree_bit_weight(atom("I"), 8), 8);
  EXPECT_EQ(tree_bit_weight(atom("Ix"), 4), 4);
  EXPECT_EQ(tree_bit_weight(atom("H"), 8), 0);
  EXPECT_EQ(tree_bit_weight(cell("J", atom("I"), atom("I")), 8), 0);
}

TEST(Trees, ByteTrees) {
  struct Case {
    Value v;
    bool is_byte;
    int byte;
  } cases[] = {
      {string_byte(0x01), true, 0x01},
      {string_byte(0x80), true, 0x80},
      {string_byte(0x11), true, 0x11},
      {string_byte(0x00), true, 0x00},
      {string_byte(0xff), true, 0xff},
      {byte_tree(0x5a, "Jx", "Iy", "Hz"), true, 0x5a}, // first bytes decide
      {byte_tree(0x01, "J", "I", "K"), false, 0x01},
      {byte_tree(0x01, "V", "I", "H"), false, 0x01},
      {byte_tree(0x01, "J", "I", "H", "V"), false, 0x01}, // a PostTree byte
  };
  for (auto &c : cases) {
    EXPECT_EQ(is_byte_tree(copy_value(c.v)), c.is_byte);
    EXPECT_EQ(byte_of_tree(c.v), c.byte); // reads any cells
  }
  EXPECT_FALSE(is_byte_tree(atom("K")));
  EXPECT_FALSE(is_byte_tree(cell("J", atom("I"), atom("H"))));
}

TEST(Trees, StringTrees) {
  struct Case {
    Value v;
    bool is_string;
    std::string bytes;
  } cases[] = {
      {atom("K"), true, ""},
      {atom("Kx"), true, ""},
      {cell("J", atom("K"), atom("K")), true, ""},
      {cell("J", atom("K"), string_byte('a')), true, "a"},
      {cell("J", string_byte('a'), cell("J", string_byte('b'), string_byte('c'))), true, "abc"},
      {cell("J", cell("J", string_byte('a'), string_byte('b')), string_byte('c')), true, "abc"},
      {cell("J", string_byte(0), string_byte(0xff)), true, std::string("\0\xff", 2)},
      // Byte shape with K in every leaf: joins of empty texts.
      {byte_tree(0, "J", "K", "K"), true, ""},
      {atom("H"), false, ""},
      {atom("[]"), false, ""},
      {byte_tree(0x01, "J", "I", "K"), false, ""},
      {byte_tree(0x01, "V", "I", "H"), false, ""},
      {byte_tree(0x01, "J", "I", "H", "V"), false, ""},
      {cell("V", atom("K"), atom("K")), false, ""},
      {cell("J", atom("K"), atom("I")), false, ""},
      {make_application(atom("J"), atom("K")), false, ""},
  };
  for (auto &c : cases) {
    bool ok = is_string_tree(copy_value(c.v));
    EXPECT_EQ(ok, c.is_string) << c.bytes;
    if (ok) {
      EXPECT_EQ(str(string_of_tree(copy_value(c.v))), c.bytes);
    }
    release_value(c.v);
  }
}

TEST(Trees, BitTreeBytes) {
  // 0xa5 is 10100101 in binary, so its leaves from the left read K H K H H K H K.
  for (int b : {0x00, 0x01, 0x80, 0xa5}) {
    Value v = bit_byte(b);
    EXPECT_TRUE(is_bit_tree_byte(copy_value(v)));
    EXPECT_EQ(str(bit_tree_byte_char(copy_value(v))), std::string(1, (char)b));
    EXPECT_EQ(bit_tree_byte_code(v), b);
  }
  EXPECT_FALSE(is_bit_tree_byte(string_byte(1)));
  EXPECT_FALSE(is_bit_tree_byte(byte_tree(1, "V", "I", "H")));
  EXPECT_FALSE(is_bit_tree_byte(atom("V")));
}

TEST(Trees, RealBitTrees) {
  struct Case {
    double d;
    const char *image;
  } cases[] = {
      {-0.0, "\0\0\0\0\0\0\0\x80"},
      {5e-324, "\x01\0\0\0\0\0\0\0"}, // the smallest subnormal
      {1.5, "\0\0\0\0\0\0\xf8\x3f"},
  };
  for (auto &c : cases) {
    uint8_t image[8];
    memcpy(image, &c.d, 8);
    // The images list the bytes in memory order, lowest first: 1.5 ends in f8 3f. The assertion
    // stops the test on a host that stores doubles otherwise, where the trees would not match the
    // table.
    ASSERT_EQ(memcmp(image, c.image, 8), 0);
    Value v = bit_tree(image);
    EXPECT_TRUE(is_bit_tree(copy_value(v)));
    EXPECT_EQ(str(bit_tree_bytes(v)), std::string(c.image, 8));
  }
  uint8_t some[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_TRUE(is_bit_tree(bit_tree(some)));
  // Byte 3 holds 1, so just its leaf 0 turns from K to I. One wrong leaf among 64 is enough for a
  // refusal.
  EXPECT_FALSE(is_bit_tree(bit_tree(some, 3))); // one I leaf in place of K
  EXPECT_FALSE(is_bit_tree(string_byte(0)));
  EXPECT_FALSE(is_bit_tree(atom("V")));
  // A tree of J cells over bit bytes is none either.
  Value b[8];
  for (auto &x : b) x = bit_byte(0);
  Value j = cell("J", cell("J", cell("J", b[0], b[1]), cell("J", b[2], b[3])),
                 cell("J", cell("J", b[4], b[5]), cell("J", b[6], b[7])));
  EXPECT_FALSE(is_bit_tree(j));
}

TEST(Trees, MillionByteChains) {
  const int n = 1000000;
  // Right-nested ((J b0) ((J b1) ... K)) and left-nested joins over 26
  // shared byte trees.
  Value letters[26];
  for (int i = 0; i < 26; i++) letters[i] = string_byte('a' + i);
  Value right = atom("K");
  // Built from the last byte back, so that byte 0 ends in the outermost cell and the text reads
  // the same as in the left-nested chain.
  for (int i = n - 1; i >= 0; i--) right = cell("J", copy_value(letters[i % 26]), right);
  Value left = atom("K");
  for (int i = 0; i < n; i++) left = cell("J", left, copy_value(letters[i % 26]));
  std::string expect;
  for (int i = 0; i < n; i++) expect.push_back((char)('a' + i % 26));
  EXPECT_TRUE(is_string_tree(copy_value(right)));
  EXPECT_TRUE(is_string_tree(copy_value(left)));
  EXPECT_EQ(str(string_of_tree(right)), expect);
  EXPECT_EQ(str(string_of_tree(left)), expect);
  // A bad leaf at the far end is found.
  Value bad = atom("H");
  // The wrong leaf is the innermost right end, under a million good bytes, so the check can't
  // answer from the cells near the root.
  for (int i = 0; i < n; i++) bad = cell("J", copy_value(letters[i % 26]), bad);
  EXPECT_FALSE(is_string_tree(bad));
  for (Value l : letters) release_value(l);
}
