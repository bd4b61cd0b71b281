// math_test.cpp - the math bindings: each function on reals, Z for every
// other kind, the records of frexp and modf, ldexp's 32-bit exponent, the
// two integer absolute values, and their registry rows.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bindings/math.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "runtime/node.h"

namespace {

using Handler = Value *(*)(Value *, Value);

Value real(double x) { return make_real(x); }
Value hint(int64_t n) { return make_hint(n); }
// Passes a pointer as an integer atom. The object pointed to must live until the handler has
// returned, since the handler may store through it.
Value address(const void *p) { return make_hint((int64_t)(uintptr_t)p); }

// Consumes v. The characters are copied into the string before the bytes and the value are
// released, so the result stays valid on its own.
std::string text_of(Value v) {
  ByteString b = atom_text(v);
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  release_value(v);
  return s;
}

// Calls handler on the call node name applied to args (all consumed).
Value call(Handler h, std::vector<Value> args) {
  // The head is the same placeholder for each handler, so an answer cannot depend on the name.
  // Arguments are applied in order: {x, y} becomes ((f x) y), with the last argument outermost.
  Value c = make_atom_value("f");
  for (Value a : args) c = make_application(c, a);
  Value out = nullptr;
  // Handlers also return the result slot they were given, and this checks it on each call made
  // through the helper.
  EXPECT_EQ(h(&out, c), &out);
  return out;
}

// A real is an atom whose text starts with a space. The atom test must come first, because an
// application has no characters to read.
bool is_real_value(Node *v) { return is_atom(v) && atom_chars(v)[0] == ' '; }

// The double of a real result (consumed); NaN with a failure otherwise.
double real_of(Value v) {
  // The message needs a copy because text_of consumes its argument while v is still read and
  // released below. It is evaluated only when the check fails.
  EXPECT_TRUE(is_real_value(v)) << text_of(copy_value(v));
  // NaN equals nothing, so a caller comparing with a number fails as well. Callers that expect NaN
  // rely on the check above to report a wrong kind.
  double d = is_real_value(v) ? real_value_of(v) : NAN;
  release_value(v);
  return d;
}

// Comparing bits tells -0.0 from 0.0 and lets NaN payloads be compared, neither of which == on
// doubles can do.
uint64_t bits_of(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof b);
  return b;
}

int64_t int_of(Value v) {
  EXPECT_TRUE(is_hint_of(v)) << text_of(copy_value(v));
  // INT64_MIN is also a genuine expected answer in the abs table, so only the check above marks a
  // wrong kind for certain.
  int64_t n = is_hint_of(v) ? read_hint_of(v) : INT64_MIN;
  release_value(v);
  return n;
}

bool is_z(Value v) { return text_of(v) == "Z"; }

// ------------------------------------------------------------ one real

struct OneReal {
  const char *name;
  Handler handler;
  // The exact pointer type selects the double version where <cmath> overloads the name for float
  // and long double.
  double (*c)(double);
  double x;
};

// The inputs lie inside each function's domain. Negative halves separate the rounding functions:
// ceil of -2.5 is -2 while floor gives -3.
const OneReal ONE_REAL[] = {
    {"acos", bind_acos, acos, 0.25},   {"asin", bind_asin, asin, 0.25},
    {"atan", bind_atan, atan, 3.0},    {"ceil", bind_ceil, ceil, -2.5},
    {"cos", bind_cos, cos, 1.25},      {"cosh", bind_cosh, cosh, 1.25},
    {"erf", bind_erf, erf, 0.75},      {"erfc", bind_erfc, erfc, 0.75},
    {"exp", bind_exp, exp, 2.5},       {"fabs", bind_fabs, fabs, -3.5},
    {"floor", bind_floor, floor, -2.5}, {"log", bind_log, log, 10.0},
    {"sin", bind_sin, sin, 1.25},      {"sinh", bind_sinh, sinh, 1.25},
    {"sqrt", bind_sqrt, sqrt, 2.0},    {"tan", bind_tan, tan, 1.25},
    {"tanh", bind_tanh, tanh, 1.25},
};

// Every one-real binding answers the double of the C function it names.
TEST(MathBindings, OneRealCallsItsFunction) {
  for (const OneReal &r : ONE_REAL) {
    // The expected value comes from the same math library at run time, so the results can be
    // required to match in each bit.
    double want = r.c(r.x);
    EXPECT_EQ(bits_of(real_of(call(r.handler, {real(r.x)}))), bits_of(want))
        << r.name;
  }
}

// Known values, so that a wrong function with the right shape shows.
TEST(MathBindings, KnownValues) {
  // The expected values here are exact doubles, which is why plain equality is enough.
  struct Case {
    const char *label;
    Handler h;
    double x, want;
  } cases[] = {
      {"acos 1", bind_acos, 1.0, 0.0},    {"cos 0", bind_cos, 0.0, 1.0},
      {"exp 0", bind_exp, 0.0, 1.0},      {"log 1", bind_log, 1.0, 0.0},
      {"ceil 1.5", bind_ceil, 1.5, 2.0},  {"floor 1.5", bind_floor, 1.5, 1.0},
      {"sqrt 9", bind_sqrt, 9.0, 3.0},    {"erfc 0", bind_erfc, 0.0, 1.0},
      {"cosh 0", bind_cosh, 0.0, 1.0},    {"fabs -2", bind_fabs, -2.0, 2.0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(real_of(call(c.h, {real(c.x)})), c.want) << c.label;
}

TEST(MathBindings, EdgeValuesOfOneReal) {
  // fabs clears the sign bit alone.
  EXPECT_EQ(bits_of(real_of(call(bind_fabs, {real(-0.0)}))), bits_of(0.0));
  // A quiet NaN with the sign bit set and a payload of 0x123. Clearing the top bit alone turns
  // 0xfff8... into 0x7ff8... and keeps the payload.
  uint64_t negative_nan = UINT64_C(0xfff8000000000123);
  double nan_in;
  memcpy(&nan_in, &negative_nan, sizeof nan_in);
  EXPECT_EQ(bits_of(real_of(call(bind_fabs, {real(nan_in)}))),
            UINT64_C(0x7ff8000000000123));
  // sqrt: -0.0 stays, a negative gives a NaN with errno, +inf stays.
  EXPECT_EQ(bits_of(real_of(call(bind_sqrt, {real(-0.0)}))), bits_of(-0.0));
  // Library functions do not reset errno to zero, so it has to be cleared before each check.
  errno = 0;
  EXPECT_TRUE(std::isnan(real_of(call(bind_sqrt, {real(-1.0)}))));
  EXPECT_EQ(errno, EDOM);
  errno = 0;
  EXPECT_EQ(real_of(call(bind_sqrt, {real(INFINITY)})), INFINITY);
  EXPECT_TRUE(std::isnan(real_of(call(bind_sqrt, {real(NAN)}))));
  // Covers both calls since the last reset: neither +inf nor a NaN input counts as a domain error.
  EXPECT_EQ(errno, 0);
  // Domain and range errors are results, not failures.
  EXPECT_TRUE(std::isnan(real_of(call(bind_acos, {real(2.0)}))));
  // e^1000 is beyond the largest double, about 1.8e308, so the result overflows to infinity.
  EXPECT_EQ(real_of(call(bind_exp, {real(1000.0)})), INFINITY);
  EXPECT_EQ(real_of(call(bind_log, {real(0.0)})), -INFINITY);
}

// ------------------------------------------------------------ two reals

TEST(MathBindings, TwoRealsInOrder) {
  // Most rows use unequal arguments so that a swap shows: fmod 3 7 would be 3 instead of 1, and
  // pow 10 2 would be 100 instead of 1024. hypot is symmetric and cannot reveal the order.
  struct Case {
    const char *label;
    Handler h;
    double x, y, want;
  } cases[] = {
      {"fmod 7 3", bind_fmod, 7.0, 3.0, 1.0},
      {"fmod -7 3", bind_fmod, -7.0, 3.0, -1.0},
      {"hypot 3 4", bind_hypot, 3.0, 4.0, 5.0},
      {"pow 2 10", bind_pow, 2.0, 10.0, 1024.0},
      {"pow 10 -1", bind_pow, 10.0, -1.0, 0.1},
      {"pow 0 0", bind_pow, 0.0, 0.0, 1.0},
      {"nextafter 1 2", bind_nextafter, 1.0, 2.0, nextafter(1.0, 2.0)},
      {"nextafter 1 0", bind_nextafter, 1.0, 0.0, nextafter(1.0, 0.0)},
      {"nextafter 0 1", bind_nextafter, 0.0, 1.0, 4.9406564584124654e-324},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bits_of(real_of(call(c.h, {real(c.x), real(c.y)}))),
              bits_of(c.want))
        << c.label;
  // Kept out of the table because the bits of this NaN are not fixed; only its being a NaN is
  // checked.
  EXPECT_TRUE(std::isnan(real_of(call(bind_fmod, {real(1.0), real(0.0)}))));
}

// ------------------------------------------------------------ records

TEST(MathBindings, FrexpStoresTheExponent) {
  // x = fraction * 2^exponent with the fraction's size in [0.5, 1): 8 = 0.5 * 2^4, -3 = -0.75 *
  // 2^2 and 0.1 = 0.8 * 2^-3. Zero gives zero for both parts.
  struct Case {
    double x, fraction;
    int exponent;
  } cases[] = {{8.0, 0.5, 4}, {1.0, 0.5, 1}, {-3.0, -0.75, 2},
               {0.0, 0.0, 0}, {0.1, 0.8, -3}};
  for (const Case &c : cases) {
    int cell[2] = {12345, 777}; // the int after the cell stays untouched
    EXPECT_EQ(real_of(call(bind_frexp, {real(c.x), address(cell)})), c.fraction)
        << c.x;
    EXPECT_EQ(cell[0], c.exponent) << c.x;
    // Fails if the exponent were stored as eight bytes instead of a four-byte int.
    EXPECT_EQ(cell[1], 777);
  }
  // A null cell stores nothing.
  errno = 0;
  // The answer is the real 0.0, not Z and not the fraction 0.5 that 8.0 would otherwise give.
  EXPECT_EQ(real_of(call(bind_frexp, {real(8.0), hint(0)})), 0.0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(MathBindings, ModfStoresTheIntegralPart) {
  // Both parts take the sign of x: -2.5 splits into -0.5 and -2.0. An infinity is all integral
  // part and leaves a zero fraction.
  struct Case {
    double x, fraction, integral;
  } cases[] = {{-2.5, -0.5, -2.0}, {3.25, 0.25, 3.0}, {7.0, 0.0, 7.0},
               {INFINITY, 0.0, INFINITY}};
  for (const Case &c : cases) {
    // 99.0 is not an expected integral part, so a missing store is noticed.
    double cell = 99.0;
    EXPECT_EQ(real_of(call(bind_modf, {real(c.x), address(&cell)})), c.fraction)
        << c.x;
    EXPECT_EQ(cell, c.integral) << c.x;
  }
  errno = 0;
  // With a valid cell the answer would be 0.5, so 0.0 can only come from the null case.
  EXPECT_EQ(real_of(call(bind_modf, {real(1.5), hint(0)})), 0.0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(MathBindings, LdexpTakesTheLow32BitsOfItsExponent) {
  // Only the low 32 bits count, read as signed: 2^32 + 3 becomes 3, and 1.0 * 2^3 = 8. 2^64 + 3
  // does not fit int64_t, so it is given as decimal text. K acts as exponent 0, and the two
  // extremes run to infinity and to zero.
  struct Case {
    const char *label;
    Value (*exponent)();
    double x, want;
  } cases[] = {
      {"3", [] { return hint(3); }, 1.0, 8.0},
      {"-1", [] { return hint(-1); }, 1.0, 0.5},
      {"2^32 + 3", [] { return hint((INT64_C(1) << 32) + 3); }, 1.0, 8.0},
      {"2^64 + 3", [] { return make_atom_value("18446744073709551619"); }, 1.0, 8.0},
      {"K", [] { return make_atom_value("K"); }, 1.5, 1.5},
      {"2^31 - 1", [] { return hint(INT32_MAX); }, 1.0, INFINITY},
      {"-2^31", [] { return hint(INT32_MIN); }, 1.0, 0.0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(real_of(call(bind_ldexp, {real(c.x), c.exponent()})), c.want)
        << c.label;
}

// ------------------------------------------------------------ integers

TEST(MathBindings, AbsAndLabs) {
  // abs works on the low 64 bits and labs on the low 32, both signed. For labs, 2^32 - 1 reads as
  // -1 and gives 1, while 2^31 reads as -2^31, which has no positive counterpart and stays
  // negative. For abs, 2^64 + 7 wraps to 7 and -2^63 stays as it is.
  struct Case {
    const char *label;
    Handler h;
    Value (*n)();
    int64_t want;
  } cases[] = {
      {"abs -5", bind_abs, [] { return hint(-5); }, 5},
      {"abs 5", bind_abs, [] { return hint(5); }, 5},
      {"abs 0", bind_abs, [] { return hint(0); }, 0},
      {"abs K", bind_abs, [] { return make_atom_value("K"); }, 0},
      {"abs -2^63", bind_abs, [] { return hint(INT64_MIN); }, INT64_MIN},
      {"abs 2^63 - 1", bind_abs, [] { return hint(INT64_MAX); }, INT64_MAX},
      {"abs 2^64 + 7", bind_abs, [] { return make_atom_value("18446744073709551623"); }, 7},
      {"labs -7", bind_labs, [] { return hint(-7); }, 7},
      {"labs 2^31", bind_labs, [] { return hint(INT64_C(1) << 31); }, INT32_MIN},
      {"labs 2^32 + 5", bind_labs, [] { return hint((INT64_C(1) << 32) + 5); }, 5},
      {"labs 2^32 - 1", bind_labs, [] { return hint((INT64_C(1) << 32) - 1); }, 1},
      {"labs -2^31", bind_labs, [] { return hint(INT32_MIN); }, INT32_MIN},
  };
  for (const Case &c : cases) EXPECT_EQ(int_of(call(c.h, {c.n()})), c.want) << c.label;
}

// ------------------------------------------------------------ wrong kinds

struct WrongKind {
  const char *label;
  // A maker instead of a stored value, because each call consumes its arguments and a row is used
  // with many handlers.
  Value (*make)();
};

// Text that merely reads as 1.0 is not a real, and neither is an application holding one.
const WrongKind NOT_REAL[] = {
    {"hint 1", [] { return hint(1); }},
    {"numb", [] { return hint_to_numb(hint(3)); }},
    {"post", [] { return make_post(make_bytes("1.0")); }},
    {"zits", [] { return make_zits(make_bytes("1.0")); }},
    {"K", [] { return make_atom_value("K"); }},
    {"application", [] { return make_application(make_atom_value("I"), real(1.0)); }},
};

// K is absent because the tables above accept it as the integer 0.
const WrongKind NOT_HINT[] = {
    {"real", [] { return real(1.0); }},
    {"numb", [] { return make_atom_value("00"); }},
    {"post", [] { return make_post(make_bytes("5")); }},
    {"zits", [] { return make_zits(make_bytes("5")); }},
    {"H", [] { return make_atom_value("H"); }},
};

TEST(MathBindings, NonRealsAnswerZ) {
  load_prelude();
  for (const OneReal &r : ONE_REAL)
    for (const WrongKind &w : NOT_REAL)
      EXPECT_TRUE(is_z(call(r.handler, {w.make()}))) << r.name << " " << w.label;
  Handler two[] = {bind_fmod, bind_hypot, bind_nextafter, bind_pow};
  for (Handler h : two)
    for (const WrongKind &w : NOT_REAL) {
      // The other argument is valid in each call, so Z can come only from the wrong one, tried in
      // both positions.
      EXPECT_TRUE(is_z(call(h, {real(1.0), w.make()}))) << w.label;
      EXPECT_TRUE(is_z(call(h, {w.make(), real(1.0)}))) << w.label;
    }
  // Clears the tables filled by load_prelude so that they do not carry over into later tests.
  reset_global_tables();
}

TEST(MathBindings, RealAndIntegerTestTheRealFirst) {
  load_prelude();
  int cell = 5;
  double dcell = 5.0;
  Handler mixed[] = {bind_frexp, bind_ldexp, bind_modf};
  for (Handler h : mixed) {
    // The hint 1 would be a bad address for frexp and modf, so the kind of the first argument has
    // to be checked before anything is stored.
    for (const WrongKind &w : NOT_REAL)
      EXPECT_TRUE(is_z(call(h, {w.make(), hint(1)}))) << w.label;
    for (const WrongKind &w : NOT_HINT)
      EXPECT_TRUE(is_z(call(h, {real(8.0), w.make()}))) << w.label;
    // Both wrong: Z, and nothing stored.
    EXPECT_TRUE(is_z(call(h, {hint(8), address(h == bind_modf ? (void *)&dcell
                                                               : (void *)&cell)})));
  }
  // Had frexp taken the hint 8 as the real 8.0, the cell would now hold 4; modf would likewise
  // have left 8.0 in dcell.
  EXPECT_EQ(cell, 5);
  EXPECT_EQ(dcell, 5.0);
  for (Handler h : {bind_abs, bind_labs})
    for (const WrongKind &w : NOT_HINT)
      EXPECT_TRUE(is_z(call(h, {w.make()}))) << w.label;
  reset_global_tables();
}

// ------------------------------------------------------------ registry

TEST(MathBindings, RegistryRows) {
  // The arity counts the cell or exponent argument too, so frexp, ldexp and modf have 2.
  struct Row {
    const char *name;
    int arity;
    Handler h;
  } rows[] = {
      {"abs", 1, bind_abs},         {"labs", 1, bind_labs},
      {"acos", 1, bind_acos},       {"asin", 1, bind_asin},
      {"atan", 1, bind_atan},       {"ceil", 1, bind_ceil},
      {"cos", 1, bind_cos},         {"cosh", 1, bind_cosh},
      {"erf", 1, bind_erf},         {"erfc", 1, bind_erfc},
      {"exp", 1, bind_exp},         {"fabs", 1, bind_fabs},
      {"floor", 1, bind_floor},     {"log", 1, bind_log},
      {"sin", 1, bind_sin},         {"sinh", 1, bind_sinh},
      {"sqrt", 1, bind_sqrt},       {"tan", 1, bind_tan},
      {"tanh", 1, bind_tanh},       {"fmod", 2, bind_fmod},
      {"hypot", 2, bind_hypot},     {"nextafter", 2, bind_nextafter},
      {"pow", 2, bind_pow},         {"frexp", 2, bind_frexp},
      {"ldexp", 2, bind_ldexp},     {"modf", 2, bind_modf},
  };
  for (const Row &r : rows) {
    BuiltinRegistryEntry *e = registry_find(make_bytes(r.name));
    // Must be an ASSERT, since the entry is dereferenced next; a missing name ends the test and
    // leaves the later rows unchecked.
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->second.arity, r.arity) << r.name;
    EXPECT_EQ(e->second.handler, r.h) << r.name;
  }
}

} // namespace
