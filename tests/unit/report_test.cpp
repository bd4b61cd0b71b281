// Error reports: record operations, text form round trips (also for
// unbalanced fields and damaged texts), the value form, the banner, the
// console rendering and text positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/node.h"
#include "runtime/report.h"

namespace {

// Uses the stored length, so NUL bytes inside the text survive. The byte string is left
// unreleased; take() is the variant that releases it.
std::string str(const ByteString &b) {
  return std::string((const char *)b->data, (size_t)b->length);
}

// Converts and releases.
std::string take(ByteString b) {
  // The copy has to be made before the release, as the bytes may be gone afterwards.
  std::string s = str(b);
  release_bytes(b);
  return s;
}

ByteString bytes(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

// The member order matters: the tests fill this struct by position, in the same order as the
// fields stand in the text form.
struct Fields {
  std::string say, kind, vip, tip, way;
};

ErrorReport report_of(const Fields &f) {
  ErrorReport r = make_error_report();
  set_report_field(r.say, bytes(f.say));
  set_report_field(r.kind, bytes(f.kind));
  set_report_field(r.vip, bytes(f.vip));
  set_report_field(r.tip, bytes(f.tip));
  set_report_field(r.way, bytes(f.way));
  return r;
}

// Destroys the report after copying its fields out, so a caller must finish its own checks on the
// report first and must not destroy it again.
Fields fields_of(ErrorReport r) {
  Fields f{str(r.say), str(r.kind), str(r.vip), str(r.tip), str(r.way)};
  destroy_error_report(r);
  return f;
}

void expect_fields(const Fields &got, const Fields &want) {
  EXPECT_EQ(got.say, want.say);
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.vip, want.vip);
  EXPECT_EQ(got.tip, want.tip);
  EXPECT_EQ(got.way, want.way);
}

const std::string GREEN = "\x1b[32m", RED = "\x1b[31m", PLAIN = "\x1b[m";

} // namespace

TEST(Report, NewReportIsCheckWithEmptyFields) {
  ErrorReport r = make_error_report();
  EXPECT_TRUE(report_is_check(r));
  expect_fields(fields_of(r), {"", "check", "", "", ""});
}

// The pointer comparisons show that copying and assigning share the field strings instead of
// duplicating their text.
TEST(Report, CopyAndAssignShareFields) {
  ErrorReport a = report_of({"s", "match", "v", "t", "w"});
  ErrorReport b = copy_error_report(a);
  EXPECT_EQ(a.say, b.say);
  EXPECT_EQ(a.way, b.way);
  ErrorReport c = make_error_report();
  assign_error_report(c, a);
  EXPECT_EQ(c.kind, a.kind);
  EXPECT_FALSE(report_is_check(c));
  assign_error_report(c, c); // self-assignment keeps the fields alive
  // With a and b gone, c has to keep the shared strings alive by itself; a missing reference would
  // show when its fields are read next.
  destroy_error_report(a);
  destroy_error_report(b);
  expect_fields(fields_of(c), {"s", "match", "v", "t", "w"});
}

// The form is "['", five bracketed fields and a closing "]". A field starting with a quote mark is
// stored as it is. One starting with "!" has every "[" written as "[q]" and every "]" as "[r]",
// even pairs that matched, so the form as a whole stays balanced.
TEST(Report, SerializeMatchesTheTextForm) {
  EXPECT_EQ(take(serialize_error_report(make_error_report())),
            "['[\"][\"check][\"][\"][\"]]");
  EXPECT_EQ(take(serialize_error_report(report_of({"x", "check", "", "", ""}))),
            "['[\"x][\"check][\"][\"][\"]]");
  // Unbalanced fields are escaped; balanced ones stay as they are.
  EXPECT_EQ(take(serialize_error_report(
                report_of({"'(' at [____a] doesn't fit ']'", "match", "[a]", "]", "["}))),
            "['[!'(' at [q]____a[r] doesn't fit '[r]'][\"match][\"[a]][![r]][![q]]]");
}

TEST(Report, RoundTripKeepsEveryField) {
  // A balanced field such as "[q]" is stored unescaped, so the parser must go by the marker and
  // not decode it back to "[". The explicit length 8 keeps the text after the NUL in the last
  // case.
  const std::vector<Fields> cases = {
      {"", "check", "", "", ""},
      {"x", "check", "", "", ""},
      {"a [b [c]] d", "name", "____a", "[ ]", "yes"},
      {"line\nbreak \"quoted\"", "comma", " ", "\"", "[\n]"},
      // Unbalanced in every way the bracket messages can produce.
      {"Dangling right-bracket at [____d].", "match", "____d", "", ""},
      {"'[' at [_____] doesn't fit ')' at [____c].", "match", "_____", "____c", ""},
      {"]", "[", "][", "[[]", "a]b[c"},
      // Fields that look like escapes or markers.
      {"[q]", "[r]", "!", "[!x]", "\"[q]"},
      {std::string("nul\0byte", 8), "k\xff", "\x01", "\x7f", "\xa1"},
  };
  for (const Fields &f : cases) {
    ByteString text = serialize_error_report(report_of(f));
    // The text is copied into the trace before the parser receives it; the test does not touch it
    // afterwards.
    SCOPED_TRACE(str(text));
    expect_fields(fields_of(parse_error_report(text)), f);
  }
}

// Fields that are not reached keep the defaults of a new report, so the kind stays "check", while
// an empty "[]" does set its field to empty. Parsing stops at a byte other than "[" between
// fields, and a sixth field is ignored. The first two bytes are not compared, as the "xx" case
// shows. Unknown or cut-off escapes such as "[z]" and "[q" stay literal.
TEST(Report, ParseOfDamagedTextsStaysInsideAndYieldsAReport) {
  struct Case {
    std::string text;
    Fields want;
  };
  const std::vector<Case> cases = {
      {"", {"", "check", "", "", ""}},
      {"[", {"", "check", "", "", ""}},
      {"['", {"", "check", "", "", ""}},
      {"['[", {"", "check", "", "", ""}},
      {"['[\"", {"", "check", "", "", ""}},
      {"['[\"abc", {"abc", "check", "", "", ""}},
      {"['[\"a][\"match", {"a", "match", "", "", ""}},
      {"['[\"a]x[\"b]]", {"a", "check", "", "", ""}},
      {"['[][][][][]]", {"", "", "", "", ""}},
      {"['[\"a][\"b][\"c][\"d][\"e][\"f]]", {"a", "b", "c", "d", "e"}},
      {"['[!x[q", {"x[q", "check", "", "", ""}},
      {"['[!x[z]y[r]]", {"x[z]y]", "check", "", "", ""}},
      {"]]]]]]", {"", "check", "", "", ""}},
      {"xx[\"say][\"kind]", {"say", "kind", "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    expect_fields(fields_of(parse_error_report(bytes(c.text))), c.want);
  }
  // Every prefix of a real form parses without reading past its end (the
  // sanitizer build checks the reads).
  std::string form = take(serialize_error_report(
      report_of({"a]b", "match", "[x]", "t[", "way"})));
  // The bound is inclusive, so both the empty text and the complete form are tried. Field values
  // are not compared here.
  for (size_t n = 0; n <= form.size(); n++) {
    ErrorReport r = parse_error_report(bytes(form.substr(0, n)));
    destroy_error_report(r);
  }
}

TEST(Report, ErrorValueIsCloseBracketAppliedToTheForm) {
  Value v = make_error_value(report_of({"Dangling left-bracket", "match", "[", "", "yes"}));
  // These are ASSERTs because the accessors below rely on an application whose function is an
  // atom.
  ASSERT_TRUE(is_app(v));
  ASSERT_TRUE(is_atom(app_fun(v)));
  EXPECT_STREQ((const char *)atom_chars(app_fun(v)), "]");
  ByteString form = atom_text(app_arg(v));
  expect_fields(fields_of(parse_error_report(form)),
                {"Dangling left-bracket", "match", "[", "", "yes"});
  release_value(v);
}

// Empty fields get no line, and the others follow the head in the order way, vip, tip, say.
TEST(Report, BannerLines) {
  const std::string head = "                        /\\\n"
                           "\\/\\oh [match]     /\\   /  \\\n"
                           "/\\uck_________/\\_/  \\_/    \\_\n";
  EXPECT_EQ(take(build_error_banner(report_of({"bad", "match", "", "", ""}))),
            head + " <say> bad\n");
  EXPECT_EQ(take(build_error_banner(report_of({"s", "match", "v", "t", "w"}))),
            head + " <way> w\n <vip> v\n <tip> t\n <say> s\n");
  // The kind is written raw, the other fields rendered.
  std::string banner =
      take(build_error_banner(report_of({"a\nb", "x\ny", "", "", ""})));
  EXPECT_NE(banner.find("\\/\\oh [x\ny]     /\\"), std::string::npos);
  EXPECT_NE(banner.find(" <say> a" + GREEN + "," + PLAIN + "b\n"), std::string::npos);
  int lines = 0;
  for (char c : banner) lines += c == '\n';
  EXPECT_EQ(lines, 5); // four lines, one of them broken by the raw kind
}

// Plain bytes pass through. Control bytes 1 to 26 show as green letters, code plus 64, so 0x01
// gives "A"; newline is the exception and shows as a comma, while its letter "J" stands for NUL.
// Bytes 0xa1 to 0xfe show in red as the byte minus 0x80, so 0xa1 gives "!". A text that ends in
// colour is switched back to plain.
TEST(Report, RenderForConsole) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"ab", "ab"},
      {"a b", "a" + GREEN + " " + PLAIN + "b"},
      {"x\n", "x" + GREEN + "," + PLAIN},
      {std::string("\0\x01\x09\x0b\x1a\x1b\x1f", 7), GREEN + "JAIKZ([" + PLAIN},
      {"\x7f", GREEN + "~" + PLAIN},
      {"\x80\x96\x97\xa0", GREEN + "!?09" + PLAIN},
      {"\xa1", RED + "!" + PLAIN},
      {"\xfe", RED + "~" + PLAIN},
      {"\xff", GREEN + "]" + PLAIN},
      // Switches only where the class changes: green to red directly.
      {"\x7f\xa1z \x01", GREEN + "~" + RED + "!" + PLAIN + "z" + GREEN + " A" + PLAIN},
      {"\x8a\x8b\x8c\x8d\x8e\x8f\x90", GREEN + "-|+/=\\." + PLAIN},
      {"\x91\x92\x93\x94\x95", GREEN + "`'\":;" + PLAIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(take(render_for_console(bytes(c.in))), c.out);
  }
  // Every byte becomes exactly one visible character.
  std::string all;
  for (int i = 0; i < 256; i++) all.push_back((char)i);
  std::string shown = take(render_for_console(bytes(all)));
  size_t visible = 0;
  for (size_t i = 0; i < shown.size(); i++) {
    // An escape byte in the output can only begin a colour switch, because an escape in the input
    // is shown as "(". The inner loop stops on the closing "m" and the outer increment steps over
    // it.
    if (shown[i] == '\x1b') {
      while (shown[i] != 'm') i++;
      continue;
    }
    visible++;
  }
  EXPECT_EQ(visible, 256u);
}

// Positions are five base-64 digits, highest first, with "_" for 0, "a" for 1 and "~" for 63. So
// 64 is 1*64 + 0, "___a_". Five digits of 6 bits reach 2^30 - 1; anything larger gives "!!!!!".
TEST(Report, FormatPosition) {
  struct Case {
    int64_t n;
    const char *out;
  };
  const Case cases[] = {
      {0, "_____"},
      {1, "____a"},
      {63, "____~"},
      {64, "___a_"},
      {64 * 64 * 64 * 64, "a____"},
      {(int64_t(1) << 30) - 1, "~~~~~"},
      {int64_t(1) << 30, "!!!!!"},
      {(int64_t(1) << 30) + 1, "!!!!!"},
      {INT64_MAX, "!!!!!"},
  };
  for (const Case &c : cases) EXPECT_EQ(take(format_position(c.n)), c.out) << c.n;
}

// The call runs in a child process, so its abort does not end the test run. The pattern also
// requires the message to name the source file.
TEST(ReportDeathTest, NegativePositionIsTheAssertion) {
  EXPECT_DEATH(format_position(-1), "ASSERTION FAILED:.*report.cpp");
}
