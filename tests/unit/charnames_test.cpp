// The character code table and the character name table.
#include <gtest/gtest.h>

#include <set>

#include "runtime/charnames.h"

namespace {

// Checks one map that leads from a character to its bracket name and from the name back, and the
// code char_code gives a character within a class. Known names are read through code_of_name,
// which yields -1 for text that names nothing. The last test covers pairs that have no code and
// must abort.
int code_of_name(const char *name) {
  return char_name_code((const uint8_t *)name, (int64_t)strlen(name));
}

} // namespace

// Key length tells the two directions apart: a one-byte key is a character, a longer one a name.
// All 256 bytes except the two brackets have a name, so 254 characters times two directions give
// 508 entries.
TEST(CharNames, TableHoldsBothDirections) {
  NameTextMap &t = char_name_table();
  EXPECT_EQ(t.size(), 508u);
  std::set<int> named;
  int64_t shortest = 100, longest = 0;
  for (auto &e : t) {
    if (e.first->length == 1) {
      named.insert(e.first->data[0]);
      // The name maps back to the character.
      NameTextEntry *back = name_text_map_find(t, share_bytes(e.second));
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(bytes_equal(back->second, e.first));
    } else {
      shortest = std::min(shortest, e.first->length);
      longest = std::max(longest, e.first->length);
    }
  }
  EXPECT_EQ(named.size(), 254u);
  EXPECT_FALSE(named.count('['));
  EXPECT_FALSE(named.count(']'));
  EXPECT_EQ(shortest, CHAR_NAME_MIN_LENGTH);
  EXPECT_EQ(longest, CHAR_NAME_MAX_LENGTH);
  EXPECT_EQ(char_name_table().size(), 508u); // built once
}

TEST(CharNames, KnownNames) {
  EXPECT_EQ(code_of_name("[[[]][[][]][[]]]"), 'a');
  EXPECT_EQ(code_of_name("[[][[][]][[]]]"), ' ');
  EXPECT_EQ(code_of_name("[[[[][]][[]]]]"), '_');
  EXPECT_EQ(code_of_name("[[[[][]][[]]][[]][[]][]]"), '\n');
  EXPECT_EQ(code_of_name("[ab]"), -1);
  EXPECT_EQ(code_of_name("[]"), -1);
  EXPECT_EQ(code_of_name("a"), -1); // a character is no name
  // This is the name of the space from above without its last bracket: seven open, six close, so
  // it is unbalanced.
  EXPECT_FALSE(is_char_name((const uint8_t *)"[[][[][]][[]]", 13));
  // The byte 0xA0 is position 9 (the digit 9 of class 2).
  NameTextEntry *e = name_text_map_find(char_name_table(), make_bytes("\xA0"));
  ASSERT_NE(e, nullptr);
  ByteString name = make_bracket_name(9 + 145);
  EXPECT_TRUE(bytes_equal(e->second, name));
  release_bytes(name);
  EXPECT_EQ(name_text_map_find(char_name_table(), make_bytes("[")), nullptr);
}

// The class matters as much as the character: '[' is 31 in class 2 but keeps its own value in
// class 3. Class 1 adds 128 to 'a', giving 225, yet leaves the newline at 10.
TEST(CharNames, Codes) {
  struct Case {
    int char_class;
    uint8_t character;
    uint8_t code;
  } cases[] = {
      {2, 'A', 1},    {2, 'j', 0},   {2, 'J', 0},    {2, 'K', 11},  {2, 'z', 26},
      {2, ',', 10},   {2, '(', 27},  {2, '[', 31},   {2, '_', 32},  {2, '~', 127},
      {2, '=', 142},  {2, '\\', 143}, {2, '?', 150}, {2, '0', 151}, {2, '9', 160},
      {2, ']', 255},  {1, 'a', 'a' + 128}, {1, '_', '_' + 128}, {3, '[', '['},
      {2, ' ', ' '},  {1, '\n', '\n'},
  };
  for (const Case &c : cases)
    EXPECT_EQ(char_code(c.char_class, c.character), c.code)
        << c.char_class << " " << c.character;
}

TEST(CharNames, UnknownPairIsAnInternalFailure) {
  // The "REDVFAIL: nopqchar" line goes to standard output, then the assertion.
  EXPECT_DEATH(char_code(2, 0x01),
               "ASSERTION FAILED:runtime/charnames\\.cpp:[0-9]+\n");
  // An ordinary letter fails too when its class is unknown.
  EXPECT_DEATH(char_code(4, 'a'),
               "ASSERTION FAILED:runtime/charnames\\.cpp:[0-9]+\n");
}
