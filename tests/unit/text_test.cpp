// Message texts (runtime/message_text), internal failures
// (runtime/internal_failure), the debug log (runtime/debug_log), the
// functions of one word (runtime/word_math) and the bracket names
// (runtime/charnames).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "language/source.h"
#include "runtime/charnames.h"
#include "runtime/debug_log.h"
#include "runtime/internal_failure.h"
#include "runtime/message_text.h"
#include "runtime/word_math.h"
#include "debug_log_usable.h"

namespace {

// Each test feeds literal inputs to a runtime function and compares the result with a hand-worked
// value, mostly from a table with one row per edge case. For byte texts, bytes() builds the
// argument, the function under test receives it, and take() copies the result out and releases it.
// No test releases an argument it has passed. The tests of failed assertions come last, because
// there the call ends its process and must run in a child.
std::string take(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}

// The length is passed explicitly, so a zero byte inside s survives.
ByteString bytes(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

// The cycling alphabet makes a cut at the wrong place visible: letters(72) ends in 't',
// letters(73) in 'u'.
std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s.push_back((char)('a' + i % 26));
  return s;
}

struct Case {
  std::string in, out;
};

} // namespace

TEST(Text, ShortenText) {
  // The limit is 72 bytes: 72 pass whole, while 73 become 69 plus three dots, again 72.
  const std::vector<Case> cases = {
      {"", ""},
      {"abcd", "abcd"},
      {"abcde", "abcde \""},
      {"abcdef", "abcdef"},
      {letters(72), letters(72)},
      {letters(73), letters(69) + "..."},
      {letters(500), letters(69) + "..."},
  };
  for (const Case &c : cases) EXPECT_EQ(take(shorten_text(bytes(c.in))), c.out) << c.in;
}

TEST(Text, AbbreviateBalanced) {
  const std::string a69(69, 'a');
  // L is the number of bytes copied, n the number of brackets still open. At L + n = 71 another
  // opener would need two bytes, itself and its closer, making 73. A closer there moves one from n
  // to L, so the sum stays 71 and the 'b' after it still fits.
  const std::vector<Case> cases = {
      {"", ""},
      {letters(100), letters(72)},
      {"f(" + letters(100), "f(" + letters(69) + ")"},
      // An opener when L + n = 71 stops the copy ...
      {letters(71) + "(xyz)", letters(71)},
      {"(" + a69 + "(zz)", "(" + a69 + ")"},
      // ... a closer at that point is still copied.
      {"(" + a69 + ")bcdef", "(" + a69 + ")b"},
      // Inside a bracket text only square brackets count.
      {"[(" + letters(80), "[(" + letters(69) + "]"},
      {"([{", "([{])"},
      {"[[a]b", "[[a]b]"},
      {"{(x", "{(x)}"},
      {"{(" + letters(100), "{(" + letters(68) + ")}"},
      // Unbalanced closers are ordinary bytes.
      {"(}", "(}"},
      {"{)", "{)"},
      {"a)b", "a)b"},
      {"]x]", "]x]"},
      {"(a]b", "(a]b)"},
      {"f(x)[y](z)", "f(x)[y](z)"},
  };
  for (const Case &c : cases) {
    std::string got = take(abbreviate_balanced(bytes(c.in)));
    EXPECT_EQ(got, c.out) << c.in;
    // The limit includes the closers added at the end, as in 2 + 68 + 2 for the "{(" row.
    EXPECT_LE(got.size(), 72u);
  }
}

TEST(Text, AbbreviateWithoutBraces) {
  // Braces are ordinary bytes here, so "(}" still gets its ")", whereas abbreviate_balanced
  // returns it unchanged.
  const std::vector<Case> cases = {
      {"{(" + letters(100), "{(" + letters(69) + ")"},
      {"{x", "{x"},
      {"(}", "(})"},
      {"(x{)", "(x{)"},
      {"[{" + letters(100), "[{" + letters(69) + "]"},
      {letters(100), letters(72)},
  };
  for (const Case &c : cases) EXPECT_EQ(take(abbreviate_without_braces(bytes(c.in))), c.out) << c.in;
}

TEST(Text, AbbreviateSourceNormalisesFirst) {
  // Spaces dropped by normalising don't use up the limit: "x{y," is 4 bytes, leaving 67 letters
  // and the closer. Text inside square brackets keeps its spacing.
  const std::vector<Case> cases = {
      {"", ""},
      {"  f  x ,\n g\n", "f x,g"},
      {"[ a  b ] c", "[ a  b ] c"},
      {"  g  (  " + letters(100) + " )  ", "g (" + letters(68) + ")"},
      {"x { y ,\n " + letters(100) + " }", "x{y," + letters(67) + "}"},
  };
  for (const Case &c : cases) EXPECT_EQ(take(abbreviate_source(bytes(c.in))), c.out) << c.in;
}

TEST(Text, EscapeBytes) {
  // Square brackets are escaped too, so a bracket in the output always belongs to an escape. The
  // row starting with a zero byte gives its length, since a plain C string would end there.
  const std::vector<Case> cases = {
      {"", ""},
      {"a[b]", "a[5B]b[5D]"},
      {"x\ny", "x[0A]y"},
      {"\xe9", "[E9]"},
      {"a b", "a b"},
      {std::string("\0\x1f\x7f\x80\xff", 5), "[00][1F][7F][80][FF]"},
      {"!~(){}\"\\", "!~(){}\"\\"},
  };
  for (const Case &c : cases) EXPECT_EQ(take(escape_bytes(bytes(c.in))), c.out) << c.in;
}

TEST(Text, FormatInt) {
  EXPECT_EQ(take(format_int(0)), "0");
  EXPECT_EQ(take(format_int(-1)), "-1");
  EXPECT_EQ(take(format_int(1234567890123)), "1234567890123");
  EXPECT_EQ(take(format_int(INT64_MAX)), "9223372036854775807");
  // The magnitude of INT64_MIN doesn't fit in int64_t, so negating before formatting would
  // overflow.
  EXPECT_EQ(take(format_int(INT64_MIN)), "-9223372036854775808");
}

TEST(Text, BitLength) {
  // The sign is ignored: -256 needs 9 bits like 256, and INT64_MIN has magnitude 2^63, hence 64.
  const std::pair<int64_t, int> cases[] = {
      {0, 0},   {1, 1},   {-1, 1},          {2, 2},          {-2, 2},  {3, 2},
      {255, 8}, {256, 9}, {-256, 9},        {INT64_MAX, 63}, {INT64_MIN, 64},
  };
  for (auto [n, bits] : cases) EXPECT_EQ(bit_length(n), bits) << n;
}

TEST(Text, IntegerSqrt) {
  // Roots round down. The two values around (2^32 - 1)^2 convert to the same double, so a
  // floating-point root alone can't tell them apart.
  const std::pair<uint64_t, uint64_t> cases[] = {
      {0, 0},
      {1, 1},
      {3, 1},
      {4, 2},
      {675, 25},
      {676, 26},
      {0xFFFFFFFE00000001ull, 0xFFFFFFFFull}, // (2^32 - 1)^2
      {0xFFFFFFFE00000000ull, 0xFFFFFFFEull},
      {UINT64_MAX, 0xFFFFFFFFull},
  };
  for (auto [n, r] : cases) EXPECT_EQ(integer_sqrt(n), r) << n;
}

TEST(Text, MakeBracketName) {
  const char *first[] = {"[]",       "[[]]",     "[[][]]",     "[[[]]]",
                         "[[[]][]]", "[[][][]]", "[[[][]]]", "[[[]][][]]"};
  for (uint64_t n = 0; n < 8; n++) EXPECT_EQ(take(make_bracket_name(n)), first[n]) << n;
  // Every name up to 676 is one bracket tree, and no two are the same.
  std::set<std::string> seen;
  // 676 is the last valid number; 677 fails the assertion tested below.
  for (uint64_t n = 0; n <= 676; n++) {
    std::string s = take(make_bracket_name(n));
    int depth = 0;
    for (size_t i = 0; i < s.size(); i++) {
      ASSERT_TRUE(s[i] == '[' || s[i] == ']') << n;
      depth += s[i] == '[' ? 1 : -1;
      // Depth may reach zero only at the last byte. "[][]" would reach it at its second byte and
      // fail, being two trees.
      ASSERT_TRUE(depth > 0 || i + 1 == s.size()) << n;
    }
    EXPECT_EQ(depth, 0) << n;
    EXPECT_TRUE(seen.insert(s).second) << n;
  }
}

TEST(Text, SetWordBit) {
  struct BitCase {
    int64_t n;
    int flag;
    uint64_t word, out;
  };
  // Any nonzero flag sets the bit, as 7 does for bit 5. Setting a set bit or clearing a clear one
  // leaves the word as it was.
  const BitCase cases[] = {
      {0, 1, 0, 1},
      {0, 0, 1, 0},
      {5, 7, 0, 32},
      {63, 1, 0, 0x8000000000000000ull},
      {63, 0, UINT64_MAX, 0x7FFFFFFFFFFFFFFFull},
      {3, 1, 8, 8},
      {3, 0, 7, 7},
  };
  for (const BitCase &c : cases) EXPECT_EQ(set_word_bit(c.n, c.flag, c.word), c.out) << c.n;
}

TEST(Text, AppendDebugLogAppendsTheLine) {
  SKIP_UNLESS_DEBUG_LOG_USABLE();
  // The process id helps tell this run's line from those already in the log, which is searched
  // rather than compared whole.
  std::string line = "text_test " + std::to_string((long)getpid()) + "\n";
  append_debug_log(bytes(line));
  std::ifstream in("/tmp/both.bug", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find(line), std::string::npos);
}

TEST(TextDeathTest, Contracts) {
  // The numbers tried lie just outside the valid ranges, 0 to 676 for names and 0 to 63 for bits.
  // Source line numbers are matched as digits, so edits to those sources don't break the patterns.
  EXPECT_DEATH(make_bracket_name(677), "ASSERTION FAILED:runtime/charnames\\.cpp:[0-9]+\n");
  EXPECT_DEATH(set_word_bit(-1, 1, 0), "ASSERTION FAILED:runtime/word_math\\.cpp:[0-9]+\n");
  EXPECT_DEATH(set_word_bit(64, 1, 0), "ASSERTION FAILED:runtime/word_math\\.cpp:[0-9]+\n");
  EXPECT_DEATH(append_debug_log(make_bytes("text_test without newline")),
               "ASSERTION FAILED:runtime/debug_log\\.cpp:[0-9]+\n");
}

// The pattern may match anywhere in the output, but "runtime/" must directly follow the colon, so
// an absolute path would fail.
TEST(TextDeathTest, AssertionNamesTheFileWithinTheSourceTree) {
  // No build machine's directory before the path: the same text anywhere.
  EXPECT_DEATH(set_word_bit(64, 1, 0),
               "ASSERTION FAILED:runtime/word_math\\.cpp:[0-9]+\n");
}

TEST(TextDeathTest, RedvFailWritesItsLineThenAssertsAtTheCaller) {
  // Standard output goes to the error stream inside the child so that the
  // whole sequence can be matched.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        redv_fail("why?");
      },
      "REDVFAIL: why\\?\nASSERTION FAILED:tests/unit/text_test\\.cpp:[0-9]+\n");
}
