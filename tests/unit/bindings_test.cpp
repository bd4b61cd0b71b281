// bindings_test.cpp - the binding conventions (argument kinds in order,
// narrowing, result wrapping), the constant builtins and the stream and
// file bindings, called through the registry as the machine calls them.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bindings/convention.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "runtime/node.h"
#include "builtin_call.h"

namespace {

// ------------------------------------------------------------ helpers

// A fresh folder for the files of one test.
struct TempFolder {
  std::string path;
  // mkdtemp fills in the X's in place, so the template must be a writable local array, not a
  // string literal. It returns a pointer into that array, which is copied into path before the
  // array goes out of scope.
  TempFolder() {
    char t[] = "/tmp/brem-bind-XXXXXX";
    path = mkdtemp(t);
  }
  // The folder goes with all it holds, so tests needn't remove their own files. This also runs
  // when an ASSERT leaves a test early. The check is an EXPECT because the ASSERT macros can't be
  // used in a destructor.
  ~TempFolder() {
    std::string cmd = "rm -rf '" + path + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string file(const char *name) const { return path + "/" + name; }
};

// A file that can't be opened gives "<missing>" and an empty one gives "", so a test can tell a
// removed file from one that nothing was written to.
std::string read_file(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  // An int, not a char, so that a byte of 0xFF stays distinct from EOF.
  int c;
  while ((c = fgetc(f)) != EOF) s.push_back((char)c);
  fclose(f);
  return s;
}

// The bytes are written by length, so NULs inside them reach the file, and an empty string still
// creates an empty file. A failed ASSERT here returns from this helper only; the calling test goes
// on.
void write_file(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Opens through the registered fopen, so the result is a language value: the stream's address as
// an integer, or 0 when the open failed. Callers turn it into an int64_t and assert that it isn't
// 0 before using it.
Value open_stream(const std::string &path, const char *mode) {
  return call("fopen", {post_of(path.c_str()), post_of(mode)});
}

// ------------------------------------------------------------ kinds

struct KindCase {
  const char *label;
  // A function rather than a ready value: the table is static, while the values have to be built
  // inside the test, after the prelude is loaded.
  Value (*make)();
  // The expected answers, in the order in which the test asks for the kinds.
  bool integer, address, text, unsig, real;
};

// An address argument (and a text given as an integer) holds 0 or an
// address an object can have: never 1 to 65535, never 2^47 or above.
const KindCase KIND_CASES[] = {
    {"hint 65536", [] { return hint(65536); }, true, true, true, true, false},
    {"hint 2^47 - 1", [] { return hint((INT64_C(1) << 47) - 1); }, true, true, true, true, false},
    {"hint 0", [] { return hint(0); }, true, true, true, true, false},
    {"hint 5", [] { return hint(5); }, true, false, false, true, false},
    {"hint 65535", [] { return hint(65535); }, true, false, false, true, false},
    {"hint 2^47", [] { return hint(INT64_C(1) << 47); }, true, false, false, true, false},
    {"hint -1", [] { return hint(-1); }, true, false, false, false, false},
    {"hint 2^64+5", [] { return text_atom("18446744073709551621"); }, true, false, false, true, false},
    {"hint 2^64+65536", [] { return text_atom("18446744073709617152"); }, true, true, true, true, false},
    {"atom K", [] { return text_atom("K"); }, true, true, false, true, false},
    {"post abc", [] { return post_of("abc"); }, false, false, true, false, false},
    {"empty post", [] { return post_of(""); }, false, false, true, false, false},
    {"zits [ab]", [] { return zits_of("ab"); }, false, false, true, false, false},
    {"zits concatenation",
     [] { return make_application(zits_of("ab"), zits_of("c")); }, false, false, true, false, false},
    {"real 1.5", [] { return make_real(1.5); }, false, false, false, false, true},
    {"numb 00", [] { return text_atom("00"); }, false, false, false, false, false},
    {"cray", [] { return cray_value(); }, false, false, false, false, false},
    {"atom I", [] { return text_atom("I"); }, false, false, false, false, false},
    {"atom H", [] { return text_atom("H"); }, false, false, false, false, false},
    {"atom Z", [] { return text_atom("Z"); }, false, false, false, false, false},
    {"application (I I)",
     [] { return make_application(text_atom("I"), text_atom("I")); }, false, false, false, false, false},
};

// A number wider than 64 bits is judged as an address by its low 64 bits: 18446744073709617152 is
// 2^64 + 65536, leaves 65536 and is accepted, while 2^64 + 5 leaves 5 and is refused. Both still
// count as integers. Atom K passes as an integer and as an address but not as a text, so Text
// isn't simply Address plus strings.
TEST(BindingConvention, EachKindAcceptsItsValues) {
  load_prelude(); // the kind test annotates applications
  for (const KindCase &c : KIND_CASES) {
    Value v = c.make();
    EXPECT_EQ(argument_has_kind(v, ArgKind::Integer), c.integer) << c.label;
    EXPECT_EQ(argument_has_kind(v, ArgKind::Address), c.address) << c.label;
    EXPECT_EQ(argument_has_kind(v, ArgKind::Text), c.text) << c.label;
    EXPECT_EQ(argument_has_kind(v, ArgKind::Unsigned), c.unsig) << c.label;
    EXPECT_EQ(argument_has_kind(v, ArgKind::Real), c.real) << c.label;
    // The five questions above leave the value with the test, which gives it up once here.
    release_value(v);
  }
  // Pairs with load_prelude at the top. The checks between them are EXPECTs, so a failing row
  // doesn't skip this call.
  reset_global_tables();
}

// Arguments are tested in order; the first that fails answers Z, whatever
// the others are, and nothing is called.
TEST(BindingConvention, FirstFailingArgumentAnswersZ) {
  TempFolder dir;
  std::string path = dir.file("order");
  write_file(path, "0123456789");
  Value s = open_stream(path, "r");
  // int_of gets a copy because s itself is handed to fclose at the end of the test.
  int64_t stream = int_of(copy_value(s));
  ASSERT_NE(stream, 0);

  struct Case {
    const char *label;
    std::vector<Value> args;
  };
  std::vector<Case> cases;
  cases.push_back({"all three wrong", {post_of("x"), post_of("y"), post_of("z")}});
  // The other two arguments are good: offset 3 from the start. If the binding looked past the bad
  // stream and went ahead, they would describe a real seek.
  cases.push_back({"first wrong", {post_of("x"), hint(3), hint(0)}});
  // 3.0 has a whole value but is a real, and a real isn't accepted as an integer.
  cases.push_back({"second wrong", {hint(stream), make_real(3.0), hint(0)}});
  cases.push_back({"third wrong", {hint(stream), hint(3), zits_of("0")}});
  for (Case &c : cases) {
    EXPECT_TRUE(is_z(call("fseek", c.args))) << c.label;
    // The position shows that nothing was called: the stream was just opened and must still stand
    // at 0 after each refused seek.
    EXPECT_EQ(int_of(call("ftell", {hint(stream)})), 0) << c.label;
  }
  // The same seek with three good arguments does move the stream, so the zeros above come from the
  // refusals and not from a seek without effect.
  EXPECT_EQ(int_of(call("fseek", {hint(stream), hint(3), hint(0)})), 0);
  EXPECT_EQ(int_of(call("ftell", {hint(stream)})), 3);
  EXPECT_EQ(int_of(call("fclose", {s})), 0);
}

// A pointer parameter holding an address no object can have is refused
// as a wrong kind is: Z, nothing called, errno as it was. This holds for
// every binding that takes a buffer, record, cell or string by address;
// streams, directory streams and address lists are checked against their
// live sets instead and fail the C way.
TEST(BindingConvention, ImpossibleAddressesAnswerZ) {
  load_prelude();
  // Serves as the good address in rows where another argument is the bad one. It must still read
  // "abc" at the end, which shows that no refused call wrote through it.
  char block[16] = "abc";
  char *cell = nullptr;
  int64_t live = int_of(call("stdout")); // a live stream
  // The running index k picks the address, so the five rotate over the rows: the first row gets 1
  // and 7, the second 65535 and 2^47, the third 2^64 - 8 and then 1 again.
  auto impossible = [&](int k) -> Value {
    // 1, 7, 65535, 2^47 and 2^64 - 8 in turn.
    switch (k % 5) {
    case 0: return hint(1);
    case 1: return hint(7);
    case 2: return hint(65535);
    case 3: return hint(INT64_C(1) << 47);
    default: return hint(-8);
    }
  };
  struct Case {
    const char *name;
    // Puts the bad address in the position under test and fills the others with values of the
    // right kind, so that a Z can only come from the bad one. It is a std::function because some
    // rows capture block, cell or live, which a plain function pointer can't do.
    std::function<std::vector<Value>(Value)> args; // given the bad address
  };
  // Rows are chosen so that a call which went through would be noticed. The socket rows use
  // descriptor -1, on which a real call would fail with EBADF and change errno. The memmove row
  // has a count of 0: the address is refused even though no byte would be copied.
  const std::vector<Case> cases = {
      // Texts given as integers.
      {"strlen", [](Value a) { return std::vector<Value>{a}; }},
      {"puts", [](Value a) { return std::vector<Value>{a}; }},
      {"atoi", [](Value a) { return std::vector<Value>{a}; }},
      {"atof", [](Value a) { return std::vector<Value>{a}; }},
      {"getenv", [](Value a) { return std::vector<Value>{a}; }},
      {"perror", [](Value a) { return std::vector<Value>{a}; }},
      {"remove", [](Value a) { return std::vector<Value>{a}; }},
      {"opendir", [](Value a) { return std::vector<Value>{a}; }},
      {"fopen", [](Value a) { return std::vector<Value>{post_of("r"), a}; }},
      {"strcmp", [](Value a) { return std::vector<Value>{post_of("a"), a}; }},
      {"write", [](Value a) { return std::vector<Value>{hint(1), a, hint(1)}; }},
      {"fwrite", [&](Value a) { return std::vector<Value>{a, hint(1), hint(1), hint(live)}; }},
      // Memory blocks.
      {"memcpy", [&](Value a) { return std::vector<Value>{address(block), a, hint(3)}; }},
      {"memmove", [&](Value a) { return std::vector<Value>{a, address(block), hint(0)}; }},
      {"memset", [](Value a) { return std::vector<Value>{a, hint(0), hint(1)}; }},
      {"memchr", [](Value a) { return std::vector<Value>{a, hint(0), hint(1)}; }},
      {"memcmp", [&](Value a) { return std::vector<Value>{address(block), a, hint(1)}; }},
      {"bzero", [](Value a) { return std::vector<Value>{a, hint(1)}; }},
      {"free", [](Value a) { return std::vector<Value>{a}; }},
      {"realloc", [](Value a) { return std::vector<Value>{a, hint(8)}; }},
      // Strings written or walked through an address.
      {"strcpy", [](Value a) { return std::vector<Value>{a, post_of("x")}; }},
      {"strcat", [&](Value a) { return std::vector<Value>{address(block), a}; }},
      {"strncpy", [&](Value a) { return std::vector<Value>{address(block), a, hint(1)}; }},
      {"strncat", [&](Value a) { return std::vector<Value>{a, post_of("x"), hint(1)}; }},
      {"strtok", [](Value a) { return std::vector<Value>{a, post_of(" ")}; }},
      {"strtok_r", [&](Value a) { return std::vector<Value>{address(block), post_of(" "), a}; }},
      {"strtod", [](Value a) { return std::vector<Value>{post_of("1"), a}; }},
      {"strtol", [](Value a) { return std::vector<Value>{post_of("1"), a, hint(10)}; }},
      {"strtoul", [](Value a) { return std::vector<Value>{post_of("1"), a, hint(10)}; }},
      // Stream buffers and cells.
      {"fgets", [&](Value a) { return std::vector<Value>{a, hint(4), hint(live)}; }},
      {"fread", [&](Value a) { return std::vector<Value>{a, hint(1), hint(1), hint(live)}; }},
      {"fputs", [&](Value a) { return std::vector<Value>{a, hint(live)}; }},
      {"setbuf", [&](Value a) { return std::vector<Value>{hint(live), a}; }},
      {"fgetpos", [&](Value a) { return std::vector<Value>{hint(live), a}; }},
      {"fsetpos", [&](Value a) { return std::vector<Value>{hint(live), a}; }},
      {"read", [](Value a) { return std::vector<Value>{hint(0), a, hint(1)}; }},
      {"tmpnam", [](Value a) { return std::vector<Value>{a}; }},
      // Time cells and records.
      {"time", [](Value a) { return std::vector<Value>{a}; }},
      {"localtime", [](Value a) { return std::vector<Value>{a}; }},
      {"gmtime", [](Value a) { return std::vector<Value>{a}; }},
      {"ctime", [](Value a) { return std::vector<Value>{a}; }},
      {"mktime", [](Value a) { return std::vector<Value>{a}; }},
      {"asctime", [](Value a) { return std::vector<Value>{a}; }},
      {"strftime",
       [&](Value a) { return std::vector<Value>{address(block), hint(8), post_of("%Y"), a}; }},
      // Math cells.
      {"frexp", [](Value a) { return std::vector<Value>{make_real(1.5), a}; }},
      {"modf", [](Value a) { return std::vector<Value>{make_real(1.5), a}; }},
      // Socket records, buffers and length cells.
      {"bind", [](Value a) { return std::vector<Value>{hint(-1), a, hint(16)}; }},
      {"connect", [](Value a) { return std::vector<Value>{hint(-1), a, hint(16)}; }},
      {"accept", [](Value a) { return std::vector<Value>{hint(-1), hint(0), a}; }},
      {"getpeername", [](Value a) { return std::vector<Value>{hint(-1), a, hint(0)}; }},
      {"send", [](Value a) { return std::vector<Value>{hint(-1), a, hint(1), hint(0)}; }},
      {"sendto",
       [](Value a) {
         // The bad address is the fifth argument, the destination record. The text, count and
         // flags before it are accepted, so the test has to get past four good arguments first.
         return std::vector<Value>{hint(-1), post_of("x"), hint(1), hint(0), a, hint(16)};
       }},
      {"recv", [](Value a) { return std::vector<Value>{hint(-1), a, hint(1), hint(0)}; }},
      {"recvfrom",
       [&](Value a) {
         // The null record in fifth place is an accepted address. Only the length cell, the last
         // argument, is bad.
         return std::vector<Value>{hint(-1), address(block), hint(1), hint(0), hint(0), a};
       }},
      {"setsockopt",
       [](Value a) { return std::vector<Value>{hint(-1), hint(1), hint(2), a, hint(4)}; }},
      {"gethostname", [](Value a) { return std::vector<Value>{a, hint(8)}; }},
      {"getaddrinfo",
       [&](Value a) { return std::vector<Value>{a, hint(0), hint(0), address(&cell)}; }},
      {"getnameinfo",
       [](Value a) {
         // The leading 0 is a null record and passes the kind test, so the host buffer in third
         // place is the first argument to fail.
         return std::vector<Value>{hint(0), hint(16), a, hint(8), hint(0), hint(0), hint(0)};
       }},
      {"inet_pton", [&](Value a) { return std::vector<Value>{hint(2), a, address(block)}; }},
      {"inet_ntop",
       [&](Value a) { return std::vector<Value>{hint(2), address(block), a, hint(16)}; }},
      {"fd_set", [](Value a) { return std::vector<Value>{hint(3), a}; }},
  };
  int k = 0;
  for (const Case &c : cases) {
    // Two of the five addresses per row; k runs on across rows and is not reset.
    for (int i = 0; i < 2; i++, k++) {
      // A marker value, set afresh for each call, so that both setting errno and clearing it would
      // show.
      errno = 4321;
      Value bad = impossible(k);
      // The text is taken from a copy, and before the call, because bad itself goes into the
      // argument list.
      std::string shown = text_of(copy_value(bad));
      EXPECT_TRUE(is_z(call(c.name, c.args(bad)))) << c.name << " " << shown;
      EXPECT_EQ(errno, 4321) << c.name << " " << shown;
    }
  }
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(cell, nullptr);

  // Live-set checks stay: such a handle fails the C way.
  errno = 0;
  // 7 is as impossible an address as those above, yet the answer is EOF with EINVAL and not Z: a
  // stream argument only has to be an integer, and the set of live streams then turns it down.
  EXPECT_EQ(int_of(call("fclose", {hint(7)})), EOF);
  EXPECT_EQ(errno, EINVAL);
  // The failure takes the form of the C result: a null pointer becomes 0 here, and freeaddrinfo,
  // which returns nothing, answers I.
  EXPECT_EQ(int_of(call("readdir", {hint(7)})), 0);
  EXPECT_EQ(text_of(call("freeaddrinfo", {hint(7)})), "I");
  reset_global_tables();
}

// clearerr has no C result, so the end-of-file flag is the evidence of whether it ran. Reading
// from an empty file sets the flag, the refused call must leave it set, and the accepted call must
// clear it.
TEST(BindingConvention, ClearerrGivenAPostLeavesTheFlags) {
  TempFolder dir;
  std::string path = dir.file("flags");
  write_file(path, "");
  int64_t s = int_of(open_stream(path, "r"));
  ASSERT_NE(s, 0);
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), -1);
  EXPECT_NE(int_of(call("feof", {hint(s)})), 0);
  EXPECT_TRUE(is_z(call("clearerr", {post_of("x")})));
  EXPECT_NE(int_of(call("feof", {hint(s)})), 0);
  EXPECT_EQ(text_of(call("clearerr", {hint(s)})), "I");
  EXPECT_EQ(int_of(call("feof", {hint(s)})), 0);
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
}

// Each number is cut to 64 bits and then, for the int readers, to the low 32. 2^32 + 1 stays whole
// in 64 bits but leaves 1 in 32; 2^31 becomes INT32_MIN as an int and stays 0x80000000 as an
// unsigned. "01" is the written form of -1, and K reads as 0.
TEST(BindingConvention, IntegersNarrowToTheCParameter) {
  struct Case {
    const char *text;
    int64_t i64;
    int32_t i32;
    uint32_t u32;
  } cases[] = {
      {"4294967297", 4294967297LL, 1, 1},            // 2^32 + 1
      {"4294967295", 4294967295LL, -1, 0xFFFFFFFFu}, // 2^32 - 1
      {"2147483648", 2147483648LL, INT32_MIN, 0x80000000u},
      {"01", -1, -1, 0xFFFFFFFFu},
      {"18446744073709551621", 5, 5, 5},             // 2^64 + 5
      {"18446744073709551615", -1, -1, 0xFFFFFFFFu}, // 2^64 - 1
      {"K", 0, 0, 0},
  };
  for (const Case &c : cases) {
    BindingCall bc;
    // abs only stands at the head of the application. It isn't called: the arguments are taken
    // apart and read directly, as a binding would do it.
    take_binding_arguments(bc, make_application(text_atom("abs"), text_atom(c.text)), 1);
    EXPECT_EQ(binding_i64(bc, 0), c.i64) << c.text;
    // The same 64 bits read without a sign, so -1 is expected as 2^64 - 1.
    EXPECT_EQ(binding_u64(bc, 0), (uint64_t)c.i64) << c.text;
    EXPECT_EQ(binding_int(bc, 0), c.i32) << c.text;
    EXPECT_EQ(binding_uint(bc, 0), c.u32) << c.text;
    Value out = nullptr;
    // Each call whose arguments were taken is closed with finish_binding, which delivers the
    // result through out. The test then owns that value and must release it.
    finish_binding(bc, &out, result_unit());
    release_value(out);
  }
}

// A zits reaches C with its brackets as part of the string, and one applied to another shows the
// second inside the first: ab and c give "[ab[c]]". A post gives its bare bytes, and C sees the
// five bytes "ab\0cd" as "ab", since the string ends at the NUL.
TEST(BindingConvention, TextsReachCAsTheirBytes) {
  struct Case {
    const char *label;
    Value (*make)();
    const char *c_text;
  } cases[] = {
      {"post", [] { return post_of("abc"); }, "abc"},
      {"empty post", [] { return post_of(""); }, ""},
      {"post with NUL", [] { return post_of("ab\0cd", 5); }, "ab"},
      {"zits keeps its brackets", [] { return zits_of("PATH"); }, "[PATH]"},
      {"zits concatenation", [] { return make_application(zits_of("ab"), zits_of("c")); },
       "[ab[c]]"},
  };
  for (const Case &c : cases) {
    BindingCall bc;
    take_binding_arguments(bc, make_application(text_atom("puts"), c.make()), 1);
    const ArgKind kinds[] = {ArgKind::Text};
    // One kind is listed for the one argument. A refusal ends the test here, before the text is
    // read.
    ASSERT_TRUE(binding_arguments_accept(bc, kinds)) << c.label;
    // The text is compared while the call is still open, before finish_binding gives up the
    // arguments.
    EXPECT_STREQ(binding_text(bc, 0), c.c_text) << c.label;
    Value out = nullptr;
    finish_binding(bc, &out, result_unit());
    release_value(out);
  }
  // A hint is its own address.
  static const char here[] = "here";
  BindingCall bc;
  take_binding_arguments(bc, make_application(text_atom("puts"), address(here)), 1);
  // This compares pointers, not characters: C must receive the very address that was passed, not a
  // copy of the string.
  EXPECT_EQ(binding_text(bc, 0), here);
  Value out = nullptr;
  finish_binding(bc, &out, result_unit());
  release_value(out);
}

// Application nests to the left, ((fgets 1) 2) 3, so the outermost node carries the last argument.
// Index 0 must nevertheless be the innermost, the one nearest the name.
TEST(BindingConvention, ArgumentsAreTakenInOrder) {
  Value c = make_application(
      make_application(make_application(text_atom("fgets"), hint(1)), hint(2)), hint(3));
  BindingCall bc;
  take_binding_arguments(bc, c, 3);
  EXPECT_EQ(binding_i64(bc, 0), 1);
  EXPECT_EQ(binding_i64(bc, 1), 2);
  EXPECT_EQ(binding_i64(bc, 2), 3);
  Value out = nullptr;
  // Z is delivered through the same path as an ordinary result.
  finish_binding(bc, &out, result_z());
  EXPECT_EQ(text_of(out), "Z");
}

// The wrapper chosen decides how the same bits are read. All ones in 64 bits is "01", that is -1,
// through result_i64, but 18446744073709551615 through result_unsigned. result_uint keeps
// 0xFFFFFFFF at 4294967295 and doesn't extend it as a sign.
TEST(BindingConvention, ResultsWrapTheCResult) {
  struct Case {
    const char *label;
    // Built once with the table and given up to text_of in the loop, so a row's value can't be
    // used a second time.
    Value v;
    const char *text;
  } cases[] = {
      {"int -1", result_int(-1), "01"},
      {"int max", result_int(INT32_MAX), "2147483647"},
      {"unsigned 32", result_uint(0xFFFFFFFFu), "4294967295"},
      {"all-ones handle", result_i64(-1), "01"},
      {"null pointer", result_address(nullptr), "0"},
      {"unsigned count", result_unsigned(UINT64_MAX), "18446744073709551615"},
      {"void", result_unit(), "I"},
      {"true", result_truth(true), "K"},
      {"false", result_truth(false), "H"},
      {"wrong kind", result_z(), "Z"},
  };
  for (Case &c : cases) EXPECT_EQ(text_of(c.v), c.text) << c.label;
  Value r = result_real(2.5);
  // An exact comparison is right here because 2.5 has an exact binary form. Reading the real
  // leaves it with the test, which releases it next.
  EXPECT_EQ(real_value_of(r), 2.5);
  release_value(r);
}

// ------------------------------------------------------------ constants

TEST(BindingConstants, AnswerTheirValuesOnEveryCall) {
  struct Case {
    const char *name;
    int64_t value;
  } cases[] = {
      {"addrinfo", 48},    {"dirent", 296},       {"time_t", 8},
      {"af_unspec", 0},    {"ai_passive", 1},     {"sock_stream", 1},
      {"rand_max", 32767}, {"eintr", EINTR},      {"eio", EIO},
      {"enxio", ENXIO},    {"ebadf", EBADF},      {"enomem", ENOMEM},
      {"eacces", EACCES},  {"efault", EFAULT},    {"enodev", ENODEV},
      {"einval", EINVAL},  {"enfile", ENFILE},    {"emfile", EMFILE},
      {"econnaborted", ECONNABORTED},             {"enotsock", ENOTSOCK},
      {"eopnotsupp", EOPNOTSUPP},                 {"eoverflow", EOVERFLOW},
      {"ewouldblock", EWOULDBLOCK},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(int_of(call(c.name)), c.value) << c.name;
    // Asked twice on purpose: the first call must not use up or change the constant.
    EXPECT_EQ(int_of(call(c.name)), c.value) << c.name;
  }
  // The numbers of this host, which errno and strerror use.
  EXPECT_EQ(int_of(call("econnaborted")), 103);
  // The table compares with the macros of the C headers, which would agree on a host with other
  // numbers too. These lines pin the Linux numbers themselves.
  EXPECT_EQ(int_of(call("enotsock")), 88);
  EXPECT_EQ(int_of(call("eopnotsupp")), 95);
  EXPECT_EQ(int_of(call("eoverflow")), 75);
  EXPECT_EQ(int_of(call("ewouldblock")), 11);
  // Checks the written form as well as the number, since K also passes for 0 as an argument.
  EXPECT_EQ(text_of(call("af_unspec")), "0");
  // Both constants are 1, and names with equal values are expected to share one handler.
  EXPECT_EQ(registry_find(make_bytes("ai_passive"))->second.handler,
            registry_find(make_bytes("sock_stream"))->second.handler);
}

// ------------------------------------------------------------ streams

TEST(StreamBindings, WriteReadBackSeekAndRemove) {
  // The file ends up as 14 bytes: "hello, world" at 0 to 11, '!' at 12 and the newline at 13. The
  // offsets below are counted from this layout.
  TempFolder dir;
  std::string path = dir.file("data");
  int64_t s = int_of(open_stream(path, "w+"));
  ASSERT_NE(s, 0);
  EXPECT_EQ(int_of(call("fwrite", {post_of("hello, world"), hint(1), hint(12), hint(s)})), 12);
  EXPECT_EQ(int_of(call("fputc", {hint('!'), hint(s)})), '!');
  EXPECT_EQ(int_of(call("putc", {hint('\n'), hint(s)})), '\n');
  EXPECT_EQ(int_of(call("ftell", {hint(s)})), 14);
  EXPECT_EQ(text_of(call("rewind", {hint(s)})), "I");
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'h');
  EXPECT_EQ(int_of(call("getc", {hint(s)})), 'e');
  // The byte pushed back differs from the 'e' just read, so the next fgetc shows that it came from
  // the pushback and not from reading the file again. The file keeps its 'e', as the contents
  // checked after fclose show.
  EXPECT_EQ(int_of(call("ungetc", {hint('E'), hint(s)})), 'E');
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'E');

  char buffer[32] = {};
  // On success fgets answers the address of the buffer. Two bytes have been consumed, so the line
  // starts at byte 2.
  EXPECT_EQ(int_of(call("fgets", {address(buffer), hint(sizeof buffer), hint(s)})),
            (int64_t)(uintptr_t)buffer);
  EXPECT_STREQ(buffer, "llo, world!\n");
  // The first fgets stopped at the newline without running into the end of the file. This one
  // finds nothing left, answers a null pointer and sets the flag checked next.
  EXPECT_EQ(int_of(call("fgets", {address(buffer), hint(sizeof buffer), hint(s)})), 0);
  EXPECT_NE(int_of(call("feof", {hint(s)})), 0);
  EXPECT_EQ(int_of(call("ferror", {hint(s)})), 0);

  // The offset is a 32-bit long: 2^32 + 7 moves to byte 7.
  EXPECT_EQ(int_of(call("fseek", {text_atom("4294967303"), hint(0), hint(0)})), -1);
  EXPECT_EQ(int_of(call("fseek", {hint(s), text_atom("4294967303"), hint(SEEK_SET)})), 0);
  // A successful fseek clears the end-of-file flag that fgets set.
  EXPECT_EQ(int_of(call("feof", {hint(s)})), 0);
  // fread adds no terminator. Without the clearing, the rest of the old line would follow "world"
  // and the string comparison would fail.
  memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(int_of(call("fread", {address(buffer), hint(1), hint(5), hint(s)})), 5);
  EXPECT_STREQ(buffer, "world");
  // Two bytes before the end is 14 - 2 = 12, where the '!' stands.
  EXPECT_EQ(int_of(call("fseek", {hint(s), hint(-2), hint(SEEK_END)})), 0);
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), '!');
  EXPECT_EQ(int_of(call("fflush", {hint(s)})), 0);
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
  EXPECT_EQ(read_file(path), "hello, world!\n");

  // The temporary strings from dir.file live until the end of the whole expression, so the
  // pointers taken from them hold while the posts are built.
  EXPECT_EQ(int_of(call("rename", {post_of(path.c_str()), post_of(dir.file("moved").c_str())})), 0);
  EXPECT_EQ(read_file(dir.file("moved")), "hello, world!\n");
  EXPECT_EQ(int_of(call("remove", {post_of(dir.file("moved").c_str())})), 0);
  EXPECT_EQ(read_file(dir.file("moved")), "<missing>");
  // Cleared first because a successful call doesn't reset errno, and an older value could pass for
  // this one.
  errno = 0;
  EXPECT_EQ(int_of(call("remove", {post_of(dir.file("moved").c_str())})), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(StreamBindings, OpenFailuresAndModes) {
  TempFolder dir;
  errno = 0;
  EXPECT_EQ(int_of(open_stream(dir.file("missing"), "r")), 0);
  EXPECT_EQ(errno, ENOENT);
  // CR LF reads back unchanged.
  write_file(dir.file("crlf"), "a\r\nb");
  int64_t s = int_of(open_stream(dir.file("crlf"), "r"));
  ASSERT_NE(s, 0);
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'a');
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), '\r');
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
  // A zits path keeps its brackets.
  std::string inner = dir.file("z");
  // The path C gets starts with '[', so it is relative and leads into a folder named "[" that
  // isn't there. With the brackets dropped, mode "w" would have created the file and given a
  // stream.
  EXPECT_EQ(int_of(call("fopen", {zits_of(inner.c_str()), post_of("w")})), 0);
  // Null path or mode.
  errno = 0;
  // 0 passes the kind test as a null address, so the binding itself has to turn it down, with a
  // null result and EINVAL. A real, as in the last two checks, fails the kind test and answers Z.
  EXPECT_EQ(int_of(call("fopen", {hint(0), post_of("r")})), 0);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(int_of(call("fopen", {post_of(inner.c_str()), hint(0)})), 0);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(int_of(call("fdopen", {hint(1), hint(0)})), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(is_z(call("fopen", {make_real(1.0), post_of("r")})));
  EXPECT_TRUE(is_z(call("fopen", {post_of("x"), make_real(1.0)})));
}

TEST(StreamBindings, UnknownClosedAndNullStreamsGiveEinval) {
  TempFolder dir;
  int64_t s = int_of(open_stream(dir.file("c"), "w"));
  ASSERT_NE(s, 0);
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
  char cell[8];
  int64_t bogus = (int64_t)(uintptr_t)cell;
  // Three handles that aren't live: a stream already closed, the address of a local array that was
  // never a stream, and null. The first two are possible addresses, so only the live set can
  // reject them; reading through them as a FILE would be undefined.
  for (int64_t stream : {s, bogus, (int64_t)0}) {
    struct Case {
      const char *name;
      std::vector<Value> args;
      const char *result;
    };
    // Built anew for each stream, because the rows contain the handle and their values are handed
    // to the calls.
    std::vector<Case> cases;
    cases.push_back({"fclose", {hint(stream)}, "01"});
    // 0 is also what feof and ferror answer for a healthy stream, so errno is the only sign of
    // failure here.
    cases.push_back({"feof", {hint(stream)}, "0"});
    cases.push_back({"ferror", {hint(stream)}, "0"});
    cases.push_back({"clearerr", {hint(stream)}, "I"});
    cases.push_back({"fileno", {hint(stream)}, "01"});
    cases.push_back({"setbuf", {hint(stream), hint(0)}, "I"});
    cases.push_back({"fgetc", {hint(stream)}, "01"});
    cases.push_back({"getc", {hint(stream)}, "01"});
    cases.push_back({"ungetc", {hint('a'), hint(stream)}, "01"});
    cases.push_back({"fgets", {address(cell), hint(8), hint(stream)}, "0"});
    cases.push_back({"fread", {address(cell), hint(1), hint(8), hint(stream)}, "0"});
    cases.push_back({"fputc", {hint('a'), hint(stream)}, "01"});
    cases.push_back({"putc", {hint('a'), hint(stream)}, "01"});
    // The string is given as an address because fputs refuses a post; fwrite below takes one.
    cases.push_back({"fputs", {address("x"), hint(stream)}, "01"});
    cases.push_back({"fwrite", {post_of("x"), hint(1), hint(1), hint(stream)}, "0"});
    cases.push_back({"fseek", {hint(stream), hint(0), hint(0)}, "01"});
    cases.push_back({"ftell", {hint(stream)}, "01"});
    cases.push_back({"rewind", {hint(stream)}, "I"});
    cases.push_back({"fgetpos", {hint(stream), address(cell)}, "01"});
    cases.push_back({"fsetpos", {hint(stream), address(cell)}, "01"});
    // Null is left out because fflush(NULL) has a meaning in C, to flush all output streams. It is
    // expected to succeed after the loop.
    if (stream != 0) cases.push_back({"fflush", {hint(stream)}, "01"});
    for (Case &c : cases) {
      errno = 0;
      EXPECT_EQ(text_of(call(c.name, c.args)), c.result) << c.name << " " << stream;
      EXPECT_EQ(errno, EINVAL) << c.name << " " << stream;
    }
  }
  EXPECT_EQ(int_of(call("fflush", {hint(0)})), 0);
}

TEST(StreamBindings, NullPointersAndOversizedCountsGiveEinval) {
  TempFolder dir;
  int64_t s = int_of(open_stream(dir.file("n"), "w+"));
  ASSERT_NE(s, 0);
  char buffer[8];
  struct Case {
    const char *name;
    std::vector<Value> args;
    const char *result;
  };
  std::vector<Case> cases;
  cases.push_back({"fputs", {hint(0), hint(s)}, "01"});
  cases.push_back({"puts", {hint(0)}, "01"});
  cases.push_back({"fgets", {hint(0), hint(8), hint(s)}, "0"});
  // -1 is a valid integer, so the kind test lets it through and the binding rejects the size
  // afterwards.
  cases.push_back({"fgets", {address(buffer), hint(-1), hint(s)}, "0"});
  cases.push_back({"fread", {hint(0), hint(1), hint(8), hint(s)}, "0"});
  // fread accepts -1 as an integer, and as an unsigned size it is 2^64 - 1, so two items would
  // overflow the byte count. fwrite refuses the same -1 earlier, as a wrong kind.
  cases.push_back({"fread", {address(buffer), hint(-1), hint(2), hint(s)}, "0"});
  cases.push_back({"fwrite", {hint(0), hint(1), hint(8), hint(s)}, "0"});
  // 2^32 times 2^32 is 2^64, which wraps to 0 in 64 bits. Multiplying without a check would make
  // this look like an empty write and miss the error.
  cases.push_back({"fwrite", {post_of("x"), text_atom("4294967296"), text_atom("4294967296"),
                              hint(s)}, "0"});
  cases.push_back({"fgetpos", {hint(s), hint(0)}, "01"});
  cases.push_back({"fsetpos", {hint(s), hint(0)}, "01"});
  cases.push_back({"read", {hint(0), hint(0), hint(8)}, "01"});
  // 2^31 is one more than the largest 32-bit int, and a larger count is an error even with a good
  // buffer.
  cases.push_back({"read", {hint(0), address(buffer), text_atom("2147483648")}, "01"});
  cases.push_back({"write", {hint(1), hint(0), hint(8)}, "01"});
  // Unlike fwrite, write takes its count as a plain integer, so -1 gets past the kind test and
  // fails with EINVAL rather than Z.
  cases.push_back({"write", {hint(1), post_of("x"), hint(-1)}, "01"});
  cases.push_back({"remove", {hint(0)}, "01"});
  cases.push_back({"rename", {hint(0), post_of("x")}, "01"});
  cases.push_back({"rename", {post_of("x"), hint(0)}, "01"});
  for (Case &c : cases) {
    errno = 0;
    EXPECT_EQ(text_of(call(c.name, c.args)), c.result) << c.name;
    EXPECT_EQ(errno, EINVAL) << c.name;
  }
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
}

TEST(StreamBindings, WrongKindsAnswerZ) {
  TempFolder dir;
  int64_t s = int_of(open_stream(dir.file("k"), "w"));
  ASSERT_NE(s, 0);
  // fputs takes its string only as an address; puts takes a text.
  EXPECT_TRUE(is_z(call("fputs", {post_of("abc"), hint(s)})));
  EXPECT_TRUE(is_z(call("fputs", {zits_of("abc"), hint(s)})));
  // fwrite tests size and count as unsigned integers.
  EXPECT_TRUE(is_z(call("fwrite", {post_of("abc"), hint(1), hint(-1), hint(s)})));
  EXPECT_TRUE(is_z(call("fwrite", {post_of("abc"), hint(-1), hint(1), hint(s)})));
  EXPECT_TRUE(is_z(call("fwrite", {make_real(0.0), hint(1), hint(1), hint(s)})));
  // fread and read take their buffers only as addresses.
  EXPECT_TRUE(is_z(call("fread", {post_of("abc"), hint(1), hint(1), hint(s)})));
  EXPECT_TRUE(is_z(call("read", {hint(0), post_of("abc"), hint(1)})));
  EXPECT_TRUE(is_z(call("write", {hint(1), make_real(0.0), hint(1)})));
  EXPECT_TRUE(is_z(call("putchar", {post_of("a")})));
  EXPECT_TRUE(is_z(call("puts", {make_real(0.0)})));
  EXPECT_TRUE(is_z(call("remove", {cray_value()})));
  EXPECT_TRUE(is_z(call("fclose", {post_of("x")})));
  // Closing comes before the file is read, since it would flush any bytes a wrongly accepted call
  // had left in the stream's buffer. An empty file then shows that none were written.
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
  EXPECT_EQ(read_file(dir.file("k")), "");
}

TEST(StreamBindings, FwriteWritesAPostWithItsNulBytes) {
  TempFolder dir;
  int64_t s = int_of(open_stream(dir.file("nul"), "w"));
  ASSERT_NE(s, 0);
  // The post holds five bytes with a NUL in the middle. Measuring it as a C string would stop at
  // 2.
  EXPECT_EQ(int_of(call("fwrite", {post_of("ab\0cd", 5), hint(1), hint(5), hint(s)})), 5);
  // C promises only a non-negative result from fputs, so no exact value is expected.
  EXPECT_EQ(int_of(call("fputs", {address("xy"), hint(s)})) >= 0, true);
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
  // The length 7, five bytes and then two, has to be given: without it the string would end at the
  // NUL in the literal.
  EXPECT_EQ(read_file(dir.file("nul")), std::string("ab\0cdxy", 7));
}

TEST(StreamBindings, PositionCellsHoldEightByteOffsets) {
  TempFolder dir;
  write_file(dir.file("pos"), "abcdefgh");
  int64_t s = int_of(open_stream(dir.file("pos"), "r"));
  ASSERT_NE(s, 0);
  EXPECT_EQ(int_of(call("fseek", {hint(s), hint(3), hint(SEEK_SET)})), 0);
  // Starts at -1 so that a fgetpos which wrote nothing, or only part of the cell, would show.
  int64_t cell = -1;
  EXPECT_EQ(int_of(call("fgetpos", {hint(s), address(&cell)})), 0);
  EXPECT_EQ(cell, 3);
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'd');
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'e');
  // The two reads moved the stream to 5. Going back to the saved 3 makes the next byte 'd' again.
  EXPECT_EQ(int_of(call("fsetpos", {hint(s), address(&cell)})), 0);
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'd');

  // A position past 2^31 - 1: ftell answers -1 with EOVERFLOW.
  cell = 3000000000LL;
  // The file has only 8 bytes, but setting a position past its end is allowed, so no large file is
  // needed.
  EXPECT_EQ(int_of(call("fsetpos", {hint(s), address(&cell)})), 0);
  errno = 0;
  EXPECT_EQ(int_of(call("ftell", {hint(s)})), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  // Overwritten first, so the value checked below must have come from fgetpos. It needs the full
  // eight bytes, as 3000000000 doesn't fit a signed 32-bit integer.
  cell = 0;
  EXPECT_EQ(int_of(call("fgetpos", {hint(s), address(&cell)})), 0);
  EXPECT_EQ(cell, 3000000000LL);
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
}

TEST(StreamBindings, StandardStreams) {
  int64_t out = int_of(call("stdout"));
  // The handle is the address of the C stream itself, not an index or a wrapper.
  EXPECT_EQ(out, (int64_t)(uintptr_t)stdout);
  EXPECT_EQ(int_of(call("stdout")), out);
  EXPECT_EQ(int_of(call("fileno", {hint(out)})), 1);
  EXPECT_EQ(int_of(call("fileno", {call("stderr")})), 2);
}

TEST(StreamBindings, DescriptorsReadAndWrite) {
  TempFolder dir;
  write_file(dir.file("fd"), "xyz");
  int64_t s = int_of(open_stream(dir.file("fd"), "r"));
  ASSERT_NE(s, 0);
  int64_t fd = int_of(call("fileno", {hint(s)}));
  char buffer[8] = {};
  // Nothing has been read through the stream, so none of the file has been moved into its buffer
  // and the descriptor still stands at 0. Eight bytes are asked for and three come back; the
  // zeroed buffer supplies the terminator.
  EXPECT_EQ(int_of(call("read", {hint(fd), address(buffer), hint(8)})), 3);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(int_of(call("read", {hint(fd), address(buffer), hint(8)})), 0);
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
  errno = 0;
  // fclose closed the descriptor as well. Nothing is opened in between, so the number hasn't been
  // given to another file.
  EXPECT_EQ(int_of(call("read", {hint(fd), address(buffer), hint(8)})), -1);
  EXPECT_EQ(errno, EBADF);

  int64_t w = int_of(open_stream(dir.file("w"), "w"));
  int64_t wfd = int_of(call("fileno", {hint(w)}));
  EXPECT_EQ(int_of(call("write", {hint(wfd), post_of("post"), hint(4)})), 4);
  // The count includes the brackets: "[z]" is three bytes.
  EXPECT_EQ(int_of(call("write", {hint(wfd), zits_of("z"), hint(3)})), 3);
  EXPECT_EQ(int_of(call("fclose", {hint(w)})), 0);
  EXPECT_EQ(read_file(dir.file("w")), "post[z]");
}

TEST(StreamBindings, SetbufAndTmpfile) {
  int64_t s = int_of(call("tmpfile"));
  ASSERT_NE(s, 0);
  // Static, so the array outlasts the stream that uses it. setbuf takes no size, so the array must
  // have the full length the binding assumes.
  static char buffer[BINDING_STREAM_BUFFER_SIZE];
  EXPECT_EQ(text_of(call("setbuf", {hint(s), address(buffer)})), "I");
  EXPECT_EQ(int_of(call("fputs", {address("buffered"), hint(s)})) >= 0, true);
  // Read before the flush, the bytes are still in the caller's array, which shows that the stream
  // really uses it.
  EXPECT_EQ(memcmp(buffer, "buffered", 8), 0);
  EXPECT_EQ(int_of(call("fflush", {hint(s)})), 0);
  // A null buffer makes the stream unbuffered. The flush before it has already moved the text to
  // the file, so the read after rewind finds it there.
  EXPECT_EQ(text_of(call("setbuf", {hint(s), hint(0)})), "I");
  EXPECT_EQ(text_of(call("rewind", {hint(s)})), "I");
  EXPECT_EQ(int_of(call("fgetc", {hint(s)})), 'b');
  EXPECT_EQ(int_of(call("fclose", {hint(s)})), 0);
}

TEST(StreamBindings, TmpnamNamesAFreeFile) {
  int64_t a = int_of(call("tmpnam", {hint(0)}));
  ASSERT_NE(a, 0);
  // Copied at once because the next call with a null argument answers the same address and
  // overwrites the name there.
  std::string first = (const char *)(uintptr_t)a;
  EXPECT_EQ(int_of(call("tmpnam", {hint(0)})), a);
  std::string second = (const char *)(uintptr_t)a;
  EXPECT_NE(first, second);
  // The name is only made up: no file of that name exists yet.
  EXPECT_EQ(access(second.c_str(), F_OK), -1);
  char buffer[BINDING_TMPNAM_SIZE];
  EXPECT_EQ(int_of(call("tmpnam", {address(buffer)})), (int64_t)(uintptr_t)buffer);
  // Strictly less, so the terminator fits in the array too.
  EXPECT_LT(strlen(buffer), (size_t)BINDING_TMPNAM_SIZE);
  EXPECT_GT(strlen(buffer), 0u);
}

} // namespace
