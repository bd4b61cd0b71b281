// Run-time compilers: sources of every kind, installation and the
// once-only rule, NAME() pieces, ignored pieces, the dependency closure,
// the reports of every failure kind, withdrawal after a failed local
// check, markers that use definitions of the same text.
#include <gtest/gtest.h>

#include <string>

#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/show.h"
#include "kinds/zits.h"
#include "language/check.h"
#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "language/tables.h"
#include "language/load.h"
#include "runtime/map.h"
#include "runtime/report.h"

namespace {

std::string text_of(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}

ByteString bytes_of(const std::string &s) {
  return make_bytes_from(s.data(), (int64_t)s.size());
}

bool defined(const std::string &name) {
  return name_map_find(definition_table(), bytes_of(name)) != nullptr;
}

std::string definition(const std::string &name) {
  NameValueEntry *e = name_map_find(definition_table(), bytes_of(name));
  return e ? text_of(show_value(copy_value(e->second))) : "<none>";
}

bool no_memo(const std::string &name) {
  return name_set_find(no_memo_set(), bytes_of(name));
}

struct Outcome {
  std::string value; // shown result, "<failed>" when the call failed
  std::string say, kind, vip, tip, way;
};

Outcome compile(const std::string &source, bool road) {
  ErrorReport r = make_error_report();
  Value v = compile_run_time_text(bytes_of(source), road, r);
  Outcome o;
  o.value = v ? text_of(show_value(v)) : "<failed>";
  o.say = text_of(share_bytes(r.say));
  o.kind = text_of(share_bytes(r.kind));
  o.vip = text_of(share_bytes(r.vip));
  o.tip = text_of(share_bytes(r.tip));
  o.way = text_of(share_bytes(r.way));
  destroy_error_report(r);
  return o;
}

Outcome road(const std::string &s) { return compile(s, true); }
Outcome load(const std::string &s) { return compile(s, false); }

// The handler's answer for the argument (consumed), shown.
std::string call(BuiltinHandler h, const char *name, Value arg) {
  Value out = nullptr;
  h(&out, make_application(make_atom_value(name), arg));
  return text_of(show_value(out));
}

class LoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    load_prelude();
    ErrorReport r = make_error_report();
    define_program(r, make_bytes("K 0"));
    ASSERT_TRUE(report_is_check(r));
    compile_program(r);
    ASSERT_TRUE(report_is_check(r));
    destroy_error_report(r);
  }
};

TEST_F(LoadTest, EverySourceKindCompilesTheSameText) {
  const char *text = "6*7";
  EXPECT_EQ(call(prim_load, "load", make_post(make_bytes(text))), "42");
  EXPECT_EQ(call(prim_load, "load", make_zits(make_bytes(text))), "42");
  std::string c_string = text;
  EXPECT_EQ(call(prim_road, "road",
                 make_hint((int64_t)(uintptr_t)c_string.c_str())),
            "42");
}

TEST_F(LoadTest, LongCStringsAndNulBytes) {
  // Read across page boundaries up to the first NUL.
  std::string sum = "1";
  for (int i = 0; i < 2100; i++) sum += "+1"; // over 4096 bytes
  EXPECT_EQ(call(prim_load, "load", make_hint((int64_t)(uintptr_t)sum.c_str())),
            "2101");
  // A NUL byte inside a post is the empty array, data like any other.
  EXPECT_EQ(call(prim_load, "load", make_post(make_bytes_from("K 5 \0", 5))), "5");
}

TEST_F(LoadTest, WrongKindsAndBadAddressesAnswerZ) {
  for (BuiltinHandler h : {prim_load, prim_road}) {
    EXPECT_EQ(call(h, "x", make_atom_value("00a")), "Z");           // numb
    EXPECT_EQ(call(h, "x", make_atom_value("K")), "Z");             // hint 0
    EXPECT_EQ(call(h, "x", make_atom_value("I")), "Z");             // void
    EXPECT_EQ(call(h, "x", make_hint(16)), "Z");                    // unmapped
    EXPECT_EQ(call(h, "x", make_application(make_atom_value("J"),
                                            make_atom_value("I"))),
              "Z");
  }
}

TEST_F(LoadTest, DefinitionsInstalledOnceOnly) {
  EXPECT_EQ(load("sq 7, sq\\x\\x*x").value, "49");
  EXPECT_TRUE(defined("sq"));
  EXPECT_EQ(load("sq 3").value, "9");
  EXPECT_EQ(load("sq 7, sq\\x\\x*x").value, "<failed>");
  Outcome o = road("sq 7, sq\\x\\x*x");
  EXPECT_EQ(o.kind, "roads");
  EXPECT_EQ(o.say, "Attempt to redefine function sq using the road function.");
  EXPECT_EQ(o.vip, "sq");
  EXPECT_EQ(o.tip, "");
  EXPECT_EQ(o.way, "sq 7,sq\\x\\x*x");
  // The main expression is not stored: "" keeps the program's own.
  EXPECT_EQ(definition(""), "K0");
}

TEST_F(LoadTest, PreludeBuiltinAndProgramNamesCannotBeRedefined) {
  for (const char *t : {"1, K\\2", "1, plus\\2", "1, [+]\\2", "1, _\\2"})
    EXPECT_EQ(road(t).kind, "roads") << t;
}

TEST_F(LoadTest, NoMemoPiecesAndLaterPlainPieces) {
  EXPECT_EQ(load("cc + cc, cc()\\5").value, "10");
  EXPECT_EQ(definition("cc"), "I5");
  EXPECT_TRUE(no_memo("cc"));
  EXPECT_EQ(load("dd, dd()\\5, dd\\6").value, "6");
  EXPECT_EQ(definition("dd"), "6");
  EXPECT_FALSE(no_memo("dd"));
}

TEST_F(LoadTest, DroppedNoMemoPieceKeepsItsNameInTheSet) {
  // dz() uses the undefined zq: dropped, but its name joins the set.
  EXPECT_EQ(load("1, dz()\\zq").value, "1");
  EXPECT_FALSE(defined("dz"));
  EXPECT_TRUE(no_memo("dz"));
  // A later plain definition of dz stays in the set: every use evaluates
  // the stored term again, which is never replaced by its value.
  EXPECT_EQ(load("dz + dz, dz\\3 + 4").value, "14");
  EXPECT_TRUE(no_memo("dz"));
  EXPECT_EQ(load("dz").value, "7");
  EXPECT_NE(definition("dz"), "7");
}

TEST_F(LoadTest, PiecesThatAreNotDefinitionsAreIgnored) {
  EXPECT_EQ(road("5, 7, ab cd, 12\\3, [x]\\3, Ab\\1,").value, "5");
}

TEST_F(LoadTest, UnreachedDefinitionsOnUndefinedNamesAreDropped) {
  Outcome o = road("gg 2, gg\\a\\a+1, hh\\zz, ii\\hh");
  EXPECT_EQ(o.value, "3");
  EXPECT_TRUE(defined("gg"));
  EXPECT_FALSE(defined("hh"));
  EXPECT_FALSE(defined("ii"));
  // A later call may define the dropped names.
  EXPECT_EQ(load("hh, hh\\4").value, "4");
}

TEST_F(LoadTest, ReachableUndefinedNames) {
  Outcome o = road("ff 1, ff\\a\\ qq a");
  EXPECT_EQ(o.kind, "alive");
  EXPECT_EQ(o.say, "Alive function ff references undefined function qq.");
  EXPECT_EQ(o.vip, "ff");
  EXPECT_EQ(o.tip, "qq");
  EXPECT_EQ(load("ff 1, ff\\a\\ qq a").value, "<failed>");
  EXPECT_FALSE(defined("ff"));

  o = road("x 1");
  EXPECT_EQ(o.kind, "alive");
  EXPECT_EQ(o.say, "Alive function TOP references undefined function x.");
  EXPECT_EQ(o.vip, "TOP");
  EXPECT_EQ(o.tip, "x");
  EXPECT_EQ(load("x 1").value, "<failed>");
}

TEST_F(LoadTest, EmptyTextsCompileTheMissingExpression) {
  Value cray = make_cray_atom(0); // count 0: take its reference
  retain_node(cray);
  for (Value arg : {make_post(make_bytes("")), make_zits(make_bytes("")), cray}) {
    EXPECT_EQ(call(prim_load, "load", copy_value(arg)), "Z");
    Value out = nullptr;
    prim_road(&out, make_application(make_atom_value("road"), arg));
    ASSERT_TRUE(is_app(out) && atom_is(app_fun(out), "]"));
    ErrorReport r = parse_error_report(atom_text(app_arg(out)));
    EXPECT_EQ(text_of(share_bytes(r.kind)), "alive");
    EXPECT_EQ(text_of(share_bytes(r.tip)), "}");
    EXPECT_EQ(text_of(share_bytes(r.way)), "");
    destroy_error_report(r);
    release_value(out);
  }
}

TEST_F(LoadTest, NameErrors) {
  Outcome o = road("1,x\\1");
  EXPECT_EQ(o.kind, "lower");
  EXPECT_EQ(o.say,
            "Single lowercase letters (x) cannot be defined as global variables.");
  EXPECT_EQ(o.vip, text_of(format_position(2)));
  EXPECT_EQ(o.tip, "x");
  o = road("1, [\\]\\1");
  EXPECT_EQ(o.kind, "built");
  EXPECT_EQ(o.say, "Built in function \\ cannot be re-defined.");
  EXPECT_EQ(o.tip, "\\");
  EXPECT_EQ(road("1, [{]\\1").kind, "built");
  // The first failing piece in text order decides.
  EXPECT_EQ(road("1, [{]\\1, y\\2").kind, "built");
  EXPECT_EQ(load("1,x\\1").value, "<failed>");
}

TEST_F(LoadTest, BracketAndCommaErrors) {
  Outcome o = road("x)");
  EXPECT_EQ(o.kind, "match");
  EXPECT_EQ(o.way, "yes");
  EXPECT_EQ(road("1}").way, "yes");
  o = road("(1,2)");
  EXPECT_EQ(o.kind, "comma");
  EXPECT_EQ(o.way, "(1,2)");
  EXPECT_EQ(load("(1,2)").value, "<failed>");
}

TEST_F(LoadTest, LongSourcesAreCutInWay) {
  std::string source = "K 1 (" + std::string(100, 'q') + ")";
  Outcome o = road(source);
  EXPECT_EQ(o.kind, "alive");
  EXPECT_EQ(o.way, "K 1 (" + std::string(66, 'q') + ")");
}

TEST_F(LoadTest, FunkyKeys) {
  Outcome o = road("1, ff\\ (3\\3)");
  EXPECT_EQ(o.kind, "funky");
  EXPECT_EQ(o.say.rfind("Funky key in expression ", 0), 0u);
  EXPECT_NE(o.say.find(" in function ff."), std::string::npos);
  EXPECT_EQ(o.vip, "ff");
  EXPECT_EQ(road("(3\\3) 1").vip, "");
}

TEST_F(LoadTest, BinderAndParameterLimits) {
  std::string binders;
  for (char c = 'a'; c <= 'y'; c++) binders += std::string(1, c) + "\\";
  // 25 letters and one word: 26 names pass, 27 fail.
  EXPECT_EQ(road("1, ff\\ (" + binders + "zz\\1) 2").kind, "check");
  Outcome o = road("1, gg\\ (" + binders + "z\\zz\\1) 2");
  EXPECT_EQ(o.kind, "place");
  EXPECT_EQ(o.say, "Place error in function gg.");
  EXPECT_EQ(o.vip, "gg");
  o = road("(" + binders + "z\\zz\\1) 2");
  EXPECT_EQ(o.say, "Place error.");
  EXPECT_EQ(o.vip, "");

  EXPECT_EQ(road("1, tt\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\j").kind, "check");
  o = road("1, ee\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\k");
  EXPECT_EQ(o.kind, "arity");
  EXPECT_EQ(o.say, "Arity of function ee may not exceed ten.");
  EXPECT_EQ(o.vip, "ee");
  o = road("a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\k");
  EXPECT_EQ(o.say, "Arity of function  may not exceed ten.");
  EXPECT_EQ(o.vip, "");
  EXPECT_EQ(load("1, ee\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\k").value, "<failed>");
}

TEST_F(LoadTest, FailedLocalCheckWithdrawsTheDefinitions) {
  // foo is renamed to a letter everywhere in ff, also where it names the
  // global definition: that use becomes an unbound variable.
  Outcome o = road("1, ff\\ (foo\\foo) 1 + foo, foo()\\3");
  EXPECT_EQ(o.kind, "local");
  EXPECT_EQ(o.say, "Local variable a unbound in function ff.");
  EXPECT_EQ(o.vip, "ff");
  EXPECT_EQ(o.tip, "a");
  EXPECT_FALSE(defined("ff"));
  EXPECT_FALSE(defined("foo"));
  EXPECT_FALSE(no_memo("foo"));
  o = road("(foo\\foo) 1 + foo, foo\\3");
  EXPECT_EQ(o.say, "Local variable a unbound.");
  EXPECT_EQ(o.vip, "");
  EXPECT_EQ(load("foo + ff, foo\\7, ff\\1").value, "8");
}

TEST_F(LoadTest, MarkersMayUseDefinitionsOfTheSameText) {
  EXPECT_EQ(load("`(sq 3), sq\\x\\x*x").value, "9");
  // An open marked expression becomes a place record; its line counts
  // the newlines of the compiled text.
  EXPECT_EQ(load("pp 5 (p\\q\\ p K), pp\\x\\\n\n `(x+1)").value, "3");
}

// The markers wrap the definitions as the DefinitionTable holds them when
// their turn comes: a value an earlier marker kept stays, and a black hole
// that a stopped evaluation left gives way to the compiled term again.
TEST_F(LoadTest, MarkersWrapTheInstalledDefinitions) {
  EXPECT_EQ(load("`(ka) + kb, kb\\`(ka), ka\\2+3").value, "10");
  EXPECT_EQ(definition("ka"), "5");
  EXPECT_EQ(definition("kb"), "5");
  // The marker's evaluation meets the cycle and stops.
  load("`(cy), cy\\cy+1");
  EXPECT_EQ(definition("cy"), "+cy1");
}

TEST_F(LoadTest, ErrorValueCarriesTheReport) {
  Value out = nullptr;
  prim_road(&out, make_application(make_atom_value("road"),
                                   make_zits(make_bytes("1,x\\1"))));
  ASSERT_TRUE(is_app(out) && atom_is(app_fun(out), "]"));
  ErrorReport r = parse_error_report(atom_text(app_arg(out)));
  EXPECT_EQ(text_of(share_bytes(r.kind)), "lower");
  EXPECT_EQ(text_of(share_bytes(r.way)), "1,x\\1");
  destroy_error_report(r);
  release_value(out);
}

} // namespace
