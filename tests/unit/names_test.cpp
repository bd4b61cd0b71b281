// Name classes of program definitions.
#include <gtest/gtest.h>

#include "language/names.h"

// Checks which texts count as lower-case, local and definable names, and how a definable name
// becomes its key. The two parts belong together: normalizing accepts definable names only and
// aborts on others.
TEST(Names, Classes) {
  struct Case {
    const char *text;
    // The length is given because some texts hold a zero byte, which strlen would miss.
    int length;
    // The classes nest in this table: each local name is also lower, and each lower name
    // definable. A lone underscore is lower but not local.
    bool lower, local, definable;
  } cases[] = {
      {"abc", 3, true, false, true},    {"_", 1, true, false, true},
      {"a", 1, true, true, true},       {"a_b", 3, true, false, true},
      {"", 0, false, false, false},     {"aB", 2, false, false, false},
      {"a1", 2, false, false, false},   {"A", 1, false, false, true},
      {"Ab", 2, false, false, false},   {"\t", 1, false, false, true},
      {"\x7F", 1, false, false, true},  {"\xE9", 1, false, false, true},
      {" ", 1, false, false, false},    {"0", 1, false, false, false},
      {"+", 1, false, false, false},    {"[+]", 3, false, false, true},
      {"[\\]", 3, false, false, true},  {"[{]", 3, false, false, true},
      {"[`]", 3, false, false, true},   {"[x]", 3, false, false, false},
      {"[[]", 3, false, false, false},  {"[++]", 4, false, false, false},
      {"\0", 1, false, false, false},   {"a\0", 2, false, false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_lower_name(make_bytes_from(c.text, c.length)), c.lower) << c.text;
    EXPECT_EQ(is_local_name(make_bytes_from(c.text, c.length)), c.local) << c.text;
    EXPECT_EQ(is_definable_name(make_bytes_from(c.text, c.length)), c.definable)
        << c.text;
  }
}

TEST(Names, Normalize) {
  const char *cases[][2] = {
      {"[+]", "+"}, {"[\\]", "\\"}, {"[,]", ","}, {"foo", "foo"}, {"A", "A"}};
  for (auto &c : cases) {
    // The key of a bracketed operator is the bare operator; other names stay as they are. The
    // caller owns the key and releases it.
    ByteString key = normalize_name(make_bytes(c[0]));
    EXPECT_TRUE(bytes_equal_cstring(key, c[1])) << c[0];
    release_bytes(key);
  }
  // Both texts are rows marked not definable above. The pattern leaves the line number open, so
  // edits to names.cpp do not break it.
  EXPECT_DEATH(normalize_name(make_bytes("0")),
               "ASSERTION FAILED:language/names\\.cpp:[0-9]+\n");
  EXPECT_DEATH(normalize_name(make_bytes("[x]")),
               "ASSERTION FAILED:language/names\\.cpp:[0-9]+\n");
}
