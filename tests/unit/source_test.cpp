// Source reader and validator: bracket and comma validation with its
// reports, whitespace normalisation, the bracket matcher, the top-level
// searches and splitting, reading files and streams, deep and unbalanced
// texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "language/source.h"
#include "runtime/report.h"

namespace {

std::string str(const ByteString &b) {
  return std::string((const char *)b->data, (size_t)b->length);
}

std::string take(ByteString b) {
  std::string s = str(b);
  release_bytes(b);
  return s;
}

ByteString bytes(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

std::string pos(int64_t n) { return take(format_position(n)); }

// ------------------------------------------------------------- validation

struct Verdict {
  bool passed;
  std::string say, kind, vip, tip;
  int64_t position;
};

Verdict validate(const std::string &text) {
  ErrorReport report = make_error_report();
  int64_t position = -7;
  Verdict v;
  v.passed = check_brackets(bytes(text), report, &position);
  v.say = str(report.say);
  v.kind = str(report.kind);
  v.vip = str(report.vip);
  v.tip = str(report.tip);
  v.position = position;
  destroy_error_report(report);
  return v;
}

TEST(SourceValidate, PassingTexts) {
  const char *texts[] = {
      "", "  \n \n", "[a(b]", "f(a,b)", "{a,b}", "x{a,b}y", "a,b",
      "([a,b])", "f(,)", "f(a,b)(c,d)", "f(a)(b,c)", "(f)(a,b)", "[x](a,b)",
      "A(a,b)", "5(a,b)", "f(x,g(a,b))", "{a,f(b,c)}", "a{b,c}d,e",
      "[a,b],[(,]", "f\t(a,b)", "f_x9(a,b)", "x[(a,b)]"};
  for (const char *t : texts) {
    Verdict v = validate(t);
    EXPECT_TRUE(v.passed) << t;
    EXPECT_EQ(v.position, -7) << t;
    EXPECT_EQ(v.say, "") << t;
  }
  // A NUL byte is a lone byte: a call list may follow it.
  EXPECT_TRUE(validate(std::string("f\0(a,b)", 7)).passed);
}

TEST(SourceValidate, BracketErrors) {
  struct Case {
    const char *text;
    const char *say;
    int64_t vip;
    int64_t tip; // -1: not written
    int64_t position;
  };
  const Case cases[] = {
      {"[a]]", "Dangling right-bracket at [____c].", 3, -1, 3},
      {")(", "Dangling right-parenthesis at [_____].", 0, -1, 0},
      {"a}", "Dangling right-wing at [____a].", 1, -1, 1},
      {"(]", "'(' at [_____] doesn't fit ']' at [____a].", 0, 1, 0},
      {"f(x]", "'(' at [____a] doesn't fit ']' at [____c].", 1, 3, 1},
      {"{)", "'{' at [_____] doesn't fit ')' at [____a].", 0, 1, 0},
      {"x(a}", "'(' at [____a] doesn't fit '}' at [____c].", 1, 3, 1},
      {"((", "Dangling left-parenthesis at [____a].", 1, -1, 1},
      {"(a", "Dangling left-parenthesis at [_____].", 0, -1, 0},
      {"{a", "Dangling left-wing at [_____].", 0, -1, 0},
      {"([", "Dangling left-bracket at [____a].", 1, -1, 1},
      {"[(", "Dangling left-bracket at [_____].", 0, -1, 0},
      {"[[a]", "Dangling left-bracket at [_____].", 0, -1, 0},
      // Inside a bracket text a ")" is an ordinary byte.
      {"f(a,[x,y)]", "Dangling left-parenthesis at [____a].", 1, -1, 1},
      // Brackets are checked before commas.
      {"(a,b", "Dangling left-parenthesis at [_____].", 0, -1, 0},
  };
  for (const Case &c : cases) {
    Verdict v = validate(c.text);
    EXPECT_FALSE(v.passed) << c.text;
    EXPECT_EQ(v.say, c.say) << c.text;
    EXPECT_EQ(v.kind, "match") << c.text;
    EXPECT_EQ(v.vip, pos(c.vip)) << c.text;
    EXPECT_EQ(v.tip, c.tip < 0 ? "" : pos(c.tip)) << c.text;
    EXPECT_EQ(v.position, c.position) << c.text;
  }
}

TEST(SourceValidate, CommaErrors) {
  struct Case {
    std::string text;
    int64_t comma;
  };
  const Case cases[] = {
      {"g (a,b)", 4},
      {"(a,b)", 2},          // "(" is the first byte
      {"f (a,b)", 4},        // after a space
      {"f\n(a,b)", 4},       // after a newline
      {"x+(a,b)", 4},        // after an infix character
      {"f(a,(b,c))", 6},     // the inner "(" follows a comma
      {"f((a,b))", 4},       // after "(": a plain group
      {"~(a,b)", 3},         // after a unary character
      {"f!(a,b)", 4},
      {"f$(a,b)", 4},
      {"f`(a,b)", 4},
      {"f\"(a,b)", 4},
      {"{(a,b)}", 3},        // after "{": a wing item
      {"x{e}(a,b)", 6},      // after "}": the body of a strict let
      {"f (a,b,c)", 4},      // the leftmost comma of the group
      {"f(x)+(a,b)", 7},
      {"g (a,b) h (c,d)", 12}, // right to left: the last group first
      {"g (a,(b,c))", 7},    // the inner group is met first
      {"f\r\n(a,b)", 5},
      {" (a,b)", 3},
  };
  for (const Case &c : cases) {
    Verdict v = validate(c.text);
    EXPECT_FALSE(v.passed) << c.text;
    EXPECT_EQ(v.say, "Comma at [" + pos(c.comma) +
                         "] is not part of a valid call list.")
        << c.text;
    EXPECT_EQ(v.kind, "comma") << c.text;
    EXPECT_EQ(v.vip, pos(c.comma)) << c.text;
    EXPECT_EQ(v.tip, "") << c.text;
    EXPECT_EQ(v.position, c.comma) << c.text;
  }
  EXPECT_EQ(validate("g (a,b)").say,
            "Comma at [____d] is not part of a valid call list.");
}

TEST(SourceValidate, UnwrittenFieldsKeepTheirText) {
  ErrorReport report = make_error_report();
  set_report_field(report.say, make_bytes("old say"));
  set_report_field(report.tip, make_bytes("old tip"));
  set_report_field(report.way, make_bytes("old way"));
  int64_t position = 99;
  EXPECT_TRUE(check_brackets(make_bytes("f(a,b)"), report, &position));
  EXPECT_EQ(position, 99);
  EXPECT_EQ(str(report.say), "old say");

  EXPECT_FALSE(check_brackets(make_bytes("a]"), report, &position));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(str(report.say), "Dangling right-bracket at [____a].");
  EXPECT_EQ(str(report.tip), "old tip");
  EXPECT_EQ(str(report.way), "old way");

  EXPECT_FALSE(check_brackets(make_bytes("(a,b)"), report, &position));
  EXPECT_EQ(str(report.kind), "comma");
  EXPECT_EQ(str(report.tip), "old tip");
  EXPECT_EQ(str(report.way), "old way");
  destroy_error_report(report);
}

// --------------------------------------------------------- normalisation

TEST(SourceNormalize, Table) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {" \n \n", ""},
      {"  f  x ,\n g\n", "f x,g"},
      {"( a b )", "(a b)"},
      {"x { y } z", "x{y}z"},
      {"[ a  b ] c", "[ a  b ] c"},
      {"f\tx", "f\tx"},
      {"f\n(x)", "f (x)"},
      {"a +\n b", "a+b"},
      {"} x", "}x"},
      {"x )", "x)"},
      {"a\r\nb", "a\r b"},
      {"[a] b", "[a] b"},
      {"a [b\n c] d", "a [b\n c] d"},
      {"[[ a ] b ]  c", "[[ a ] b ] c"},
      {"x\n\n\ny", "x y"},
      {"(  )", "()"},
      {"a, b", "a,b"},
      {"f ~x", "f ~x"},
      {std::string("a\0 b", 4), std::string("a\0 b", 4)},
      // Unbalanced square brackets: copied to the end, nothing read beyond.
      {"[a  b", "[a  b"},
      {"a [b  ", "a [b"},
      {"]  a", "] a"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(normalize_source(bytes(c.in))), c.out) << c.in;
}

// ---------------------------------------------------------------- matching

TEST(SourceMatch, Table) {
  struct Case {
    const char *text;
    int64_t at, partner;
  };
  const Case cases[] = {
      {"f(a[)]b)", 1, 7}, // the ")" inside the bracket text does not count
      {"f(a[)]b)", 7, 1}, {"f(a[)]b)", 3, 5}, {"f(a[)]b)", 5, 3},
      {"f(a[)]b)", 0, 0}, // no bracket
      {"{(x)}", 0, 4},    {"{(x)}", 4, 0},    {"{(x)}", 1, 3},
      {"({)}", 0, 3}, // kinds are not told apart
      {"[a[b]c]", 0, 6},  {"[a[b]c]", 2, 4},  {"[a[b]c]", 6, 0},
      {"[(]", 0, 2},      {"([)]x)", 0, 5},   {"([(]x)", 5, 0},
      // Without partner: the end of the text forward, -1 backward.
      {"(a", 0, 2},       {"a)", 1, -1},      {"[a", 0, 2},
      {"a]", 1, -1},      {"([)", 0, 3},      {"(]", 1, -1},
  };
  for (const Case &c : cases) {
    ByteString t = make_bytes(c.text);
    EXPECT_EQ(match_bracket(t, c.at), c.partner) << c.text << " @" << c.at;
    release_bytes(t);
  }
}

// ------------------------------------------------------ top-level search

std::vector<int64_t> top_level(const char *text, const char *set) {
  ByteString t = make_bytes(text);
  PositionList list = find_top_level(t, set);
  std::vector<int64_t> r(list.positions.begin() + (long)list.head,
                         list.positions.end());
  free_position_list(list);
  release_bytes(t);
  return r;
}

TEST(SourceTopLevel, Positions) {
  using V = std::vector<int64_t>;
  EXPECT_EQ(top_level("a,b(c,d),[e,f],{g,h}", ","), (V{1, 8, 14}));
  // An opener in the set is recorded, then its group is passed over.
  EXPECT_EQ(top_level("f(x)+(y)", "(+"), (V{1, 4, 5}));
  EXPECT_EQ(top_level("x{e}y{f}z", "{"), (V{1, 5}));
  EXPECT_EQ(top_level("", ","), V{});
  EXPECT_EQ(top_level("abc", ","), V{});
  // Unbalanced text: a stray closer is passed over, an open group runs to
  // the end.
  EXPECT_EQ(top_level("a)b,c", ","), (V{3}));
  EXPECT_EQ(top_level("(a,b", ","), V{});
  EXPECT_EQ(top_level("[a,b", ","), V{});
}

TEST(SourceTopLevel, PopTailSegments) {
  ByteString t = make_bytes("a,bc,,d");
  PositionList list = find_top_level(t, ",");
  ASSERT_FALSE(position_list_empty(list));
  EXPECT_EQ(take(pop_tail_segment(list, t)), "bc");
  EXPECT_EQ(take(pop_tail_segment(list, t)), "");
  EXPECT_EQ(take(pop_tail_segment(list, t)), "d");
  EXPECT_TRUE(position_list_empty(list));
  free_position_list(list);
  release_bytes(t);

  // The comma of a call list is not at top level.
  t = make_bytes(",f(a,b),g");
  list = find_top_level(t, ",");
  EXPECT_EQ(take(pop_tail_segment(list, t)), "f(a,b)");
  EXPECT_EQ(take(pop_tail_segment(list, t)), "g");
  EXPECT_TRUE(position_list_empty(list));
  free_position_list(list);
  release_bytes(t);
}

TEST(SourceTopLevel, PopHeadSegments) {
  ByteString t = make_bytes("a^b^c");
  PositionList list = find_top_level(t, "^");
  EXPECT_EQ(take(pop_head_segment(list, t)), "b");
  EXPECT_EQ(take(pop_head_segment(list, t)), "a");
  EXPECT_TRUE(position_list_empty(list));
  free_position_list(list);
  release_bytes(t);

  // A piece after a wing starts after the whole wing.
  t = make_bytes("x{e}y{f}z");
  list = find_top_level(t, "{");
  EXPECT_EQ(take(pop_head_segment(list, t)), "y");
  EXPECT_EQ(take(pop_head_segment(list, t)), "x");
  EXPECT_TRUE(position_list_empty(list));
  free_position_list(list);
  release_bytes(t);

  // Mixing both ends: once no position remains, the head piece starts at
  // the start of the text.
  t = make_bytes("a;b;c;d");
  list = find_top_level(t, ";");
  EXPECT_EQ(take(pop_tail_segment(list, t)), "b");
  EXPECT_EQ(take(pop_head_segment(list, t)), "c");
  EXPECT_EQ(take(pop_head_segment(list, t)), "a;b");
  EXPECT_TRUE(position_list_empty(list));
  free_position_list(list);
  release_bytes(t);

  // An opener without partner before the piece: the piece is empty.
  t = make_bytes("(ab,c");
  list.positions = {0, 3};
  list.head = 0;
  EXPECT_EQ(take(pop_head_segment(list, t)), "");
  EXPECT_EQ(take(pop_head_segment(list, t)), "");
  free_position_list(list);
  release_bytes(t);
}

int64_t first_top(int64_t start, const std::string &text,
                  const std::string &set) {
  ByteString t = bytes(text), s = bytes(set);
  int64_t r = find_first_top_level(start, t, s);
  release_bytes(t);
  release_bytes(s);
  return r;
}

TEST(SourceTopLevel, FindFirst) {
  const std::string unary = "~!\"$`";
  EXPECT_EQ(first_top(0, "f~x!y", unary), 1);
  EXPECT_EQ(first_top(2, "f~x!y", unary), 3);
  EXPECT_EQ(first_top(4, "f~x!y", unary), -1);
  EXPECT_EQ(first_top(0, "(~a)[~]{~}~", "~"), 10);
  // A "(" inside a bracket text opens no level.
  EXPECT_EQ(first_top(0, "[(]~", "~"), 3);
  // The set is tested before a bracket opens a level.
  EXPECT_EQ(first_top(0, "a(b)", "("), 1);
  EXPECT_EQ(first_top(0, "a[b]", "["), 1);
  EXPECT_EQ(first_top(3, "abc", "c"), -1);
  EXPECT_EQ(first_top(0, "", "c"), -1);
  EXPECT_EQ(first_top(0, std::string("f(\0)\0", 5), std::string("\0", 1)), 4);
  // Unbalanced text gives some answer inside the text or -1.
  EXPECT_EQ(first_top(0, "[a~", "~"), -1);
  EXPECT_EQ(first_top(0, "a)~", "~"), -1);
}

TEST(SourceBytes, InfixAndBracketWords) {
  const std::string infix = "\n #%&'*+,-./:;<=>?@\\^|";
  int count = 0;
  for (int c = 0; c < 256; c++) {
    bool expected = infix.find((char)c) != std::string::npos && c != 0;
    EXPECT_EQ(is_infix_char((uint8_t)c), expected) << c;
    count += is_infix_char((uint8_t)c);
  }
  EXPECT_EQ(count, 22);
  EXPECT_STREQ(bracket_word('('), "parenthesis");
  EXPECT_STREQ(bracket_word(')'), "parenthesis");
  EXPECT_STREQ(bracket_word('['), "bracket");
  EXPECT_STREQ(bracket_word(']'), "bracket");
  EXPECT_STREQ(bracket_word('{'), "wing");
  EXPECT_STREQ(bracket_word('}'), "wing");
}

// ----------------------------------------------------------- deep texts

TEST(SourceDeep, NestedGroups) {
  const int64_t n = 100000;
  std::string text = std::string((size_t)n, '(') + "x" +
                     std::string((size_t)n, ')');
  EXPECT_TRUE(validate(text).passed);
  ByteString t = bytes(text);
  EXPECT_EQ(match_bracket(t, 0), 2 * n);
  EXPECT_EQ(match_bracket(t, 2 * n), 0);
  EXPECT_EQ(top_level(text.c_str(), ",").size(), 0u);
  EXPECT_EQ(take(normalize_source(share_bytes(t))), text);
  release_bytes(t);

  // Nested call lists pass; the same nesting of plain groups fails at the
  // innermost comma, met first from the right.
  std::string calls;
  for (int64_t i = 0; i < n; i++) calls += "g(";
  calls += "a,b";
  calls += std::string((size_t)n, ')');
  EXPECT_TRUE(validate(calls).passed);
  std::string groups = "f";
  groups.append((size_t)n, '(').append("a,b").append((size_t)n, ')');
  Verdict v = validate(groups);
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.position, n + 2);

  std::string open = std::string((size_t)n, '(') + "x";
  v = validate(open);
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.position, n - 1);

  std::string squares = "(";
  squares.append((size_t)n, '[').append((size_t)n, ']').append(")");
  EXPECT_TRUE(validate(squares).passed);
  t = bytes(squares);
  EXPECT_EQ(match_bracket(t, 0), 2 * n + 1);
  EXPECT_EQ(match_bracket(t, 2 * n + 1), 0);
  release_bytes(t);
}

TEST(SourceDeep, MegabyteText) {
  std::string text;
  for (int i = 0; i < 500000; i++) text += "a  b ,";
  std::string expected;
  for (int i = 0; i < 500000; i++) expected += "a b,";
  EXPECT_TRUE(validate(text).passed);
  EXPECT_EQ(take(normalize_source(bytes(text))), expected);
  EXPECT_EQ(top_level(expected.c_str(), ",").size(), 500000u);
}

// ----------------------------------------------------------------- reading

std::string temp_path(const char *tag) {
  return testing::TempDir() + "brem_source_" + tag + "_" +
         std::to_string((long)getpid());
}

void write_file(const std::string &path, const std::string &content) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(content.data(), 1, content.size(), f), content.size());
  ASSERT_EQ(fclose(f), 0);
}

TEST(SourceRead, FileWithNulBytes) {
  std::string content("f\0x,\r\n[\0]\0", 11);
  std::string path = temp_path("nul");
  write_file(path, content);
  EXPECT_EQ(take(read_source_file(path.c_str())), content);
  remove(path.c_str());
}

TEST(SourceRead, StreamSizesAroundChunks) {
  std::string path = temp_path("sizes");
  for (size_t size : {0u, 1u, 4094u, 4095u, 4096u, 8190u, 8191u, 100000u}) {
    std::string content;
    for (size_t i = 0; i < size; i++) content += (char)(i * 7 % 256);
    write_file(path, content);
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    bool failed = false;
    EXPECT_EQ(take(read_source_stream(f, &failed)), content) << size;
    EXPECT_FALSE(failed) << size;
    fclose(f);
  }
  remove(path.c_str());
}

TEST(SourceRead, DirectoryFails) {
  std::string dir = temp_path("dir");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  FILE *f = fopen(dir.c_str(), "r");
  if (f) {
    bool failed = false;
    ByteString text = read_source_stream(f, &failed);
    EXPECT_TRUE(failed);
    release_bytes(text);
    fclose(f);
  }
  rmdir(dir.c_str());
}

// A text longer than the limit fails, from a regular file (whose size
// tells at once) and from a pipe (read up to the limit and one more byte);
// a text of exactly the limit is read whole.
TEST(SourceRead, LimitOfTheText) {
  const int64_t limit = 10;
  std::string path = temp_path("limit");
  for (size_t size : {0u, 9u, 10u, 11u, 5000u}) {
    std::string content;
    for (size_t i = 0; i < size; i++) content += (char)('a' + i % 26);
    bool too_long = (int64_t)size > limit;

    write_file(path, content);
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    bool failed = false;
    std::string got = take(read_source_stream(f, &failed, limit));
    EXPECT_EQ(failed, too_long) << "file of " << size;
    EXPECT_EQ(got, too_long ? "" : content) << size;
    fclose(f);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], content.data(), content.size()), (ssize_t)content.size());
    close(fds[1]);
    FILE *p = fdopen(fds[0], "r");
    ASSERT_NE(p, nullptr);
    failed = false;
    got = take(read_source_stream(p, &failed, limit));
    EXPECT_EQ(failed, too_long) << "pipe of " << size;
    EXPECT_EQ(got, too_long ? "" : content) << size;
    fclose(p);
  }
  remove(path.c_str());
}

// Texts whose length lies around the 1 MiB blocks the reader gathers in
// come back whole, from a file and from a pipe (fed by a thread).
TEST(SourceRead, TextsAcrossBlocks) {
  const size_t mib = size_t(1) << 20;
  std::string path = temp_path("blocks");
  for (size_t size : {mib - 1, mib, mib + 1, 3 * mib + 4095}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; i++) content[i] = (char)(i * 31 % 251);
    write_file(path, content);
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    bool failed = false;
    EXPECT_TRUE(take(read_source_stream(f, &failed)) == content) << "file of " << size;
    EXPECT_FALSE(failed);
    fclose(f);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
      size_t done = 0;
      while (done < size) {
        ssize_t w = write(fds[1], content.data() + done, size - done);
        if (w <= 0) break;
        done += (size_t)w;
      }
      close(fds[1]);
    });
    FILE *p = fdopen(fds[0], "r");
    ASSERT_NE(p, nullptr);
    failed = false;
    EXPECT_TRUE(take(read_source_stream(p, &failed)) == content) << "pipe of " << size;
    EXPECT_FALSE(failed);
    writer.join();
    fclose(p);
  }
  remove(path.c_str());
}

// A file whose size passes 2^30 bytes is refused without being read (a
// sparse file: no disk is used).
TEST(SourceRead, FileLongerThanTheLimitIsNotRead) {
  std::string path = temp_path("huge");
  FILE *w = fopen(path.c_str(), "w");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(ftruncate(fileno(w), (off_t)SOURCE_TEXT_LIMIT + 1), 0);
  fclose(w);
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  bool failed = false;
  ByteString text = read_source_stream(f, &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(ftello(f), 0);
  release_bytes(text);
  fclose(f);
  remove(path.c_str());
  EXPECT_EQ(SOURCE_TEXT_LIMIT, 1073741824);
}

} // namespace
