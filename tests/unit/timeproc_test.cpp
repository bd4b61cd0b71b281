// timeproc_test.cpp - the time and process bindings: time cells and
// broken-down records, the texts of asctime, ctime and strftime, the
// random generator, the environment, system, raise, errno, perror, and
// the two ends of the process.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bindings/timeproc.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/registry.h"
#include "runtime/node.h"

namespace {

using Handler = Value *(*)(Value *, Value);

Value hint(int64_t n) { return make_hint(n); }
Value address(const void *p) { return make_hint((int64_t)(uintptr_t)p); }
Value post_of(const char *s) { return make_post(make_bytes(s)); }

std::string text_of(Value v) {
  ByteString b = atom_text(v);
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  release_value(v);
  return s;
}

// Calls handler on a call node applying a name atom to args (consumed);
// with no args the call node is the name atom itself.
Value call(Handler h, std::vector<Value> args = {}) {
  Value c = make_atom_value("f");
  for (Value a : args) c = make_application(c, a);
  Value out = nullptr;
  EXPECT_EQ(h(&out, c), &out);
  return out;
}

int64_t int_of(Value v) {
  EXPECT_TRUE(is_hint_of(v)) << text_of(copy_value(v));
  int64_t n = is_hint_of(v) ? read_hint_of(v) : INT64_MIN;
  release_value(v);
  return n;
}

bool is_z(Value v) { return text_of(v) == "Z"; }

// The C string at the address answered (consumed); "<null>" for 0.
std::string string_at(Value v) {
  int64_t a = int_of(v);
  if (a == 0) return "<null>";
  return std::string((const char *)(uintptr_t)a);
}

// The nine ints of a struct tm record, as the bindings read them.
struct Record {
  int sec, min, hour, mday, mon, year, wday, yday, isdst;
};
static_assert(sizeof(Record) == BINDING_TM_SIZE);

// A record in a block of exactly 36 bytes, so that a read or write past
// it shows under the address sanitizer.
struct RecordBlock {
  Record *r;
  explicit RecordBlock(const Record &init) {
    r = (Record *)malloc(sizeof(Record));
    *r = init;
  }
  ~RecordBlock() { free(r); }
};

// ------------------------------------------------------------ calendar time

TEST(TimeBindings, TimeAnswersAndFillsTheCell) {
  int64_t before = (int64_t)::time(nullptr);
  int64_t t0 = int_of(call(bind_time, {hint(0)}));
  EXPECT_GE(t0, before);
  int64_t cell[2] = {-5, 77};
  int64_t t1 = int_of(call(bind_time, {address(cell)}));
  EXPECT_GE(t1, t0);
  EXPECT_EQ(cell[0], t1);
  EXPECT_EQ(cell[1], 77);
  EXPECT_TRUE(is_z(call(bind_time, {post_of("0")})));
}

TEST(TimeBindings, GmtimeOfZeroAndAsctime) {
  int64_t cell = 0;
  int64_t a = int_of(call(bind_gmtime, {address(&cell)}));
  ASSERT_NE(a, 0);
  const Record *r = (const Record *)(uintptr_t)a;
  EXPECT_EQ(r->year, 70);
  EXPECT_EQ(r->mon, 0);
  EXPECT_EQ(r->mday, 1);
  EXPECT_EQ(r->hour, 0);
  EXPECT_EQ(r->wday, 4);
  EXPECT_EQ(r->yday, 0);
  EXPECT_EQ(string_at(call(bind_asctime, {hint(a)})), "Thu Jan  1 00:00:00 1970\n");
  // A later call of the same kind overwrites the same record.
  int64_t day = 86400 * 40;
  EXPECT_EQ(int_of(call(bind_gmtime, {address(&day)})), a);
  EXPECT_EQ(r->mon, 1);
  EXPECT_EQ(r->mday, 10);
}

TEST(TimeBindings, AsctimeTexts) {
  struct Case {
    Record r;
    const char *want;
  } cases[] = {
      {{5, 4, 3, 9, 11, 99, 5, 0, 0}, "Fri Dec  9 03:04:05 1999\n"},
      {{59, 59, 23, 31, 6, 8099, 0, 0, 0}, "Sun Jul 31 23:59:59 9999\n"},
      {{0, 0, 0, 10, 2, -900, 1, 0, 0}, "Mon Mar 10 00:00:00 1000\n"},
  };
  for (const Case &c : cases) {
    RecordBlock b(c.r);
    EXPECT_EQ(string_at(call(bind_asctime, {address(b.r)})), c.want);
  }
}

// A record that would not print in the 26-byte form, or no record, gives
// 0 with errno EINVAL.
TEST(TimeBindings, AsctimeRefusesFieldsOutOfRange) {
  const Record bad[] = {
      {0, 0, 0, 1, 12, 70, 4, 0, 0},   // month
      {0, 0, 0, 0, 0, 70, 4, 0, 0},    // day of the month
      {0, 0, 24, 1, 0, 70, 4, 0, 0},   // hour
      {0, 60, 0, 1, 0, 70, 4, 0, 0},   // minute
      {61, 0, 0, 1, 0, 70, 4, 0, 0},   // second
      {0, 0, 0, 1, 0, 70, 7, 0, 0},    // weekday
      {0, 0, 0, 1, 0, 8100, 4, 0, 0},  // five-digit year
      {0, 0, 0, 1, 0, -901, 4, 0, 0},  // three-digit year
  };
  for (const Record &r : bad) {
    RecordBlock b(r);
    errno = 0;
    EXPECT_EQ(int_of(call(bind_asctime, {address(b.r)})), 0);
    EXPECT_EQ(errno, EINVAL);
  }
  errno = 0;
  EXPECT_EQ(int_of(call(bind_asctime, {hint(0)})), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(TimeBindings, NullCellsGiveTheErrorResult) {
  Handler cells[] = {bind_localtime, bind_gmtime, bind_ctime};
  for (Handler h : cells) {
    errno = 0;
    EXPECT_EQ(int_of(call(h, {hint(0)})), 0);
    EXPECT_EQ(errno, EINVAL);
  }
  errno = 0;
  EXPECT_EQ(int_of(call(bind_mktime, {hint(0)})), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(TimeBindings, MktimeNormalisesTheRecordInPlace) {
  // 32 January 2000, noon: 1 February.
  RecordBlock b({0, 0, 12, 32, 0, 100, 0, 0, -1});
  int64_t t = int_of(call(bind_mktime, {address(b.r)}));
  EXPECT_NE(t, -1);
  EXPECT_EQ(b.r->mon, 1);
  EXPECT_EQ(b.r->mday, 1);
  EXPECT_EQ(b.r->wday, 2); // a Tuesday
  EXPECT_EQ(b.r->yday, 31);
  // localtime of that time gives the same fields back, and mktime of the
  // record localtime answers gives the time back.
  int64_t a = int_of(call(bind_localtime, {address(&t)}));
  ASSERT_NE(a, 0);
  const Record *r = (const Record *)(uintptr_t)a;
  EXPECT_EQ(r->hour, 12);
  EXPECT_EQ(r->mday, 1);
  EXPECT_EQ(int_of(call(bind_mktime, {hint(a)})), t);
}

TEST(TimeBindings, CtimeIsAsctimeOfLocaltime) {
  int64_t t = 951782400; // 29 February 2000, midnight UTC
  std::string c = string_at(call(bind_ctime, {address(&t)}));
  int64_t a = int_of(call(bind_localtime, {address(&t)}));
  EXPECT_EQ(c, string_at(call(bind_asctime, {hint(a)})));
  EXPECT_EQ(c.size(), 25u);
}

TEST(TimeBindings, Difftime) {
  struct Case {
    int64_t later, earlier;
    double want;
    int error;
  } cases[] = {{10, 4, 6.0, 0}, {4, 10, -6.0, 0}, {0, 0, 0.0, 0},
               {-1, 4, 0.0, EINVAL}, {10, -4, 0.0, EINVAL}};
  for (const Case &c : cases) {
    errno = 0;
    Value r = call(bind_difftime, {hint(c.later), hint(c.earlier)});
    ASSERT_TRUE(is_atom(r) && atom_chars(r)[0] == ' ') << text_of(r);
    EXPECT_EQ(real_value_of(r), c.want) << c.later << " " << c.earlier;
    EXPECT_EQ(errno, c.error) << c.later << " " << c.earlier;
    release_value(r);
  }
  EXPECT_TRUE(is_z(call(bind_difftime, {make_real(10.0), hint(4)})));
  EXPECT_TRUE(is_z(call(bind_difftime, {hint(10), post_of("4")})));
}

TEST(TimeBindings, Strftime) {
  int64_t zero = 0;
  int64_t a = int_of(call(bind_gmtime, {address(&zero)}));
  ASSERT_NE(a, 0);
  RecordBlock b(*(const Record *)(uintptr_t)a);
  struct Case {
    const char *format;
    const char *want;
  } cases[] = {
      {"%Y-%m-%d %H:%M:%S", "1970-01-01 00:00:00"},
      {"%c", "01/01/70 00:00:00"},
      {"%x|%X", "01/01/70|00:00:00"},
      {"%a %b %%c %Ec", "Thu Jan %c 01/01/70 00:00:00"},
      {"c%", "c%"},
  };
  for (const Case &c : cases) {
    char buffer[64];
    memset(buffer, 'x', sizeof buffer);
    uint64_t n = (uint64_t)int_of(
        call(bind_strftime, {address(buffer), hint(sizeof buffer), post_of(c.format),
                             address(b.r)}));
    EXPECT_EQ(n, strlen(c.want)) << c.format;
    EXPECT_EQ(std::string(buffer), c.want) << c.format;
  }
  // Too small a buffer: 0.
  char small[8];
  EXPECT_EQ(int_of(call(bind_strftime, {address(small), hint(sizeof small),
                                        post_of("%Y-%m-%d"), address(b.r)})),
            0);
  // A zits format reaches strftime with its brackets.
  char buffer[16];
  EXPECT_EQ(int_of(call(bind_strftime, {address(buffer), hint(sizeof buffer),
                                        make_zits(make_bytes("%Y")), address(b.r)})),
            6);
  EXPECT_EQ(std::string(buffer), "[1970]");
  // No record or no buffer: 0 with EINVAL.
  errno = 0;
  EXPECT_EQ(int_of(call(bind_strftime, {address(buffer), hint(16), post_of("%Y"), hint(0)})),
            0);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(int_of(call(bind_strftime, {hint(0), hint(16), post_of("%Y"), address(b.r)})), 0);
  EXPECT_EQ(errno, EINVAL);
  // Kinds in order: the format is the only text.
  EXPECT_TRUE(is_z(call(bind_strftime, {post_of("b"), hint(16), post_of("%Y"), address(b.r)})));
  EXPECT_TRUE(is_z(call(bind_strftime, {address(buffer), hint(16), make_real(1.0), address(b.r)})));
  EXPECT_TRUE(is_z(call(bind_strftime, {address(buffer), hint(16), post_of("%Y"), post_of("r")})));
}

// ------------------------------------------------------------ random numbers

std::vector<int64_t> draws(int n) {
  std::vector<int64_t> v;
  for (int i = 0; i < n; i++) v.push_back(int_of(call(bind_rand)));
  return v;
}

const std::vector<int64_t> FROM_ONE = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};

TEST(RandomBindings, FreshThreadStartsFromOne) {
  std::vector<int64_t> got;
  std::thread t([&] { got = draws(8); });
  t.join();
  EXPECT_EQ(got, FROM_ONE);
}

TEST(RandomBindings, SrandSeedsWithTheLow32Bits) {
  EXPECT_EQ(text_of(call(bind_srand, {hint(1)})), "I");
  EXPECT_EQ(draws(8), FROM_ONE);
  EXPECT_EQ(text_of(call(bind_srand, {hint((INT64_C(1) << 32) + 1)})), "I");
  EXPECT_EQ(draws(8), FROM_ONE);
  release_value(call(bind_srand, {hint(-1)})); // the seed 2^32 - 1
  // state * 214013 + 2531011 modulo 2^32 from 2^32 - 1, bits 16 to 30.
  EXPECT_EQ(draws(8), std::vector<int64_t>(
                          {35, 29739, 3374, 11141, 31308, 7870, 5253, 2445}));
  for (int i = 0; i < 1000; i++) {
    int64_t r = int_of(call(bind_rand));
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 32767);
  }
  // A wrong seed changes nothing.
  release_value(call(bind_srand, {hint(1)}));
  EXPECT_TRUE(is_z(call(bind_srand, {post_of("7")})));
  EXPECT_EQ(draws(2), std::vector<int64_t>({41, 18467}));
}

// ------------------------------------------------------------ environment

TEST(ProcessBindings, Getenv) {
  ASSERT_EQ(setenv("BREM_MATHB_VAR", "value one", 1), 0);
  ASSERT_EQ(setenv("[BREM_MATHB_VAR]", "bracketed", 1), 0);
  unsetenv("BREM_MATHB_UNSET");
  EXPECT_EQ(string_at(call(bind_getenv, {post_of("BREM_MATHB_VAR")})), "value one");
  EXPECT_EQ(string_at(call(bind_getenv, {make_zits(make_bytes("BREM_MATHB_VAR"))})),
            "bracketed");
  EXPECT_EQ(int_of(call(bind_getenv, {post_of("BREM_MATHB_UNSET")})), 0);
  EXPECT_EQ(int_of(call(bind_getenv, {post_of("")})), 0);
  errno = 0;
  EXPECT_EQ(int_of(call(bind_getenv, {hint(0)})), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(is_z(call(bind_getenv, {make_real(1.0)})));
  unsetenv("BREM_MATHB_VAR");
  unsetenv("[BREM_MATHB_VAR]");
}

TEST(ProcessBindings, SystemAnswersTheCommandsStatus) {
  EXPECT_EQ(int_of(call(bind_system, {post_of("exit 3")})), 3);
  EXPECT_EQ(int_of(call(bind_system, {post_of("true")})), 0);
  EXPECT_EQ(int_of(call(bind_system, {post_of("kill -TERM $$")})), 128 + SIGTERM);
  EXPECT_NE(int_of(call(bind_system, {hint(0)})), 0); // a shell is there
  EXPECT_TRUE(is_z(call(bind_system, {make_atom_value("K")})));
}

// ------------------------------------------------------------ signals and errno

TEST(ProcessBindings, RaiseOfAnUnknownSignal) {
  errno = 0;
  EXPECT_EQ(int_of(call(bind_raise, {hint(100000)})), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(is_z(call(bind_raise, {post_of("2")})));
  // Only 2, 4, 6, 8, 11 and 15 are known; this host's other signals (hang-up,
  // kill, stop, user signals, ...) are never raised, nor is 0.
  const int64_t unknown[] = {0,  1,  3,  5,  7,  9,  10, 12, 13, 14, 16, 17, 18, 19, 20, 21,
                             22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 64, 65, -2, -15,
                             (INT64_C(1) << 32) + 1, (INT64_C(1) << 32) + 19};
  for (int64_t n : unknown) {
    errno = 0;
    EXPECT_EQ(int_of(call(bind_raise, {hint(n)})), -1) << n;
    EXPECT_EQ(errno, EINVAL) << n;
  }
}

// Raising the interrupt runs the work the language layer installs before
// raise answers (here, under an ignored signal, a stand-in that returns);
// before anything is installed only the signal is raised.
TEST(ProcessBindings, RaiseOfTheInterruptRunsTheInstalledWork) {
  static int runs;
  runs = 0;
  void (*saved)() = interrupt_after_raise;
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old);
  interrupt_after_raise = [] { runs++; };
  EXPECT_EQ(int_of(call(bind_raise, {hint(2)})), 0);
  EXPECT_EQ(runs, 1);
  interrupt_after_raise = nullptr;
  EXPECT_EQ(int_of(call(bind_raise, {hint(2)})), 0);
  EXPECT_EQ(runs, 1);
  sigaction(SIGINT, &old, nullptr);
  interrupt_after_raise = saved;
}

// The known signals other than the interrupt reach the host's raise, whose
// default action ends the process with that signal; 2^32 + 15 narrows to 15.
// (The default action is set first: a sanitizer catches some of them.)
TEST(ProcessBindingsDeathTest, RaiseOfAKnownSignal) {
  struct Case {
    int64_t number;
    int signal;
  } cases[] = {{4, SIGILL},   {6, SIGABRT},  {8, SIGFPE},
               {11, SIGSEGV}, {15, SIGTERM}, {(INT64_C(1) << 32) + 15, SIGTERM}};
  for (const Case &c : cases)
    EXPECT_EXIT(
        {
          signal(c.signal, SIG_DFL);
          call(bind_raise, {hint(c.number)});
        },
        testing::KilledBySignal(c.signal), "")
        << c.number;
}

TEST(ProcessBindings, ErrnoAnswersTheCurrentNumber) {
  errno = ENOENT;
  EXPECT_EQ(int_of(call(bind_errno)), ENOENT);
  errno = 0;
  EXPECT_EQ(int_of(call(bind_errno)), 0);
}

// What perror writes on descriptor 2, caught in a file; its answer must be
// the text want.
std::string perror_output(Value prefix, int e, const char *want = "I") {
  FILE *f = tmpfile();
  EXPECT_NE(f, nullptr);
  fflush(stderr);
  int saved = dup(2);
  dup2(fileno(f), 2);
  errno = e;
  Value r = call(bind_perror, {prefix});
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(text_of(r), want);
  std::string s;
  rewind(f);
  int c;
  while ((c = fgetc(f)) != EOF) s.push_back((char)c);
  fclose(f);
  return s;
}

TEST(ProcessBindings, PerrorWritesPrefixAndMessage) {
  std::string message = strerror(ENOENT);
  EXPECT_EQ(perror_output(post_of("open"), ENOENT), "open: " + message + "\n");
  EXPECT_EQ(perror_output(post_of(""), ENOENT), message + "\n");
  EXPECT_EQ(perror_output(hint(0), ENOENT), message + "\n");
  EXPECT_EQ(perror_output(make_zits(make_bytes("x")), ENOENT), "[x]: " + message + "\n");
  EXPECT_EQ(perror_output(make_real(1.0), ENOENT, "Z"), "");
  // errno stays as it was.
  errno = ENOENT;
  perror_output(post_of("p"), ENOENT);
  EXPECT_EQ(errno, ENOENT);
}

// ------------------------------------------------------------ ending the process

TEST(ProcessBindings, ExitOfANonIntegerGoesOn) {
  EXPECT_TRUE(is_z(call(bind_exit, {post_of("2")})));
  EXPECT_TRUE(is_z(call(bind_exit, {make_real(2.0)})));
}

TEST(ProcessBindingsDeathTest, ExitEndsWithTheLow32Bits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(call(bind_exit, {hint((INT64_C(1) << 32) + 2)}), testing::ExitedWithCode(2), "");
  EXPECT_EXIT(call(bind_exit, {hint(300)}), testing::ExitedWithCode(300 & 0xff), "");
  EXPECT_EXIT(call(bind_exit, {make_atom_value("K")}), testing::ExitedWithCode(0), "");
}

TEST(ProcessBindingsDeathTest, ExitFlushesTheCStreams) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setvbuf(stderr, nullptr, _IOFBF, 256);
        fputs("held in the buffer", stderr);
        call(bind_exit, {hint(5)});
      },
      testing::ExitedWithCode(5), "held in the buffer");
}

TEST(ProcessBindingsDeathTest, AbortEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(call(bind_abort), testing::KilledBySignal(SIGABRT), "");
}

// ------------------------------------------------------------ registry

TEST(ProcessBindings, RegistryRows) {
  struct Row {
    const char *name;
    int arity;
    Handler h;
  } rows[] = {
      {"time", 1, bind_time},         {"localtime", 1, bind_localtime},
      {"gmtime", 1, bind_gmtime},     {"mktime", 1, bind_mktime},
      {"asctime", 1, bind_asctime},   {"ctime", 1, bind_ctime},
      {"difftime", 2, bind_difftime}, {"strftime", 4, bind_strftime},
      {"rand", 0, bind_rand},         {"srand", 1, bind_srand},
      {"getenv", 1, bind_getenv},     {"system", 1, bind_system},
      {"raise", 1, bind_raise},       {"errno", 0, bind_errno},
      {"perror", 1, bind_perror},     {"exit", 1, bind_exit},
      {"abort", 0, bind_abort},
  };
  for (const Row &r : rows) {
    BuiltinRegistryEntry *e = registry_find(make_bytes(r.name));
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->second.arity, r.arity) << r.name;
    EXPECT_EQ(e->second.handler, r.h) << r.name;
  }
}

} // namespace
