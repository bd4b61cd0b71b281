// ops_test.cpp - the operator builtins: plus, dash, mult, over, cent and
// powa across every pairing of kinds (promotion, zero divisors, exact
// powers, texts and arrays), the comparisons less, gteq, same, diff, cmpr
// and raws, and the unary buck and wave. Handlers are called on call nodes
// built here, as the machine calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/numb.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "primitives/compare_ops.h"
#include "primitives/number_ops.h"
#include "primitives/sequence_ops.h"
#include "runtime/annotate.h"
#include "runtime/charnames.h"
#include "runtime/value_kind.h"
#include "value_notation.h"

using namespace value_notation;

namespace {

// ------------------------------------------------------------ calls

// Calls handler h on the call ((name a) b) or (name x), holding one
// reference to every argument for the length of the call as the machine
// does.
Value call2(BuiltinHandler h, const char *name, Value a, Value b) {
  Value held_a = copy_value(a), held_b = copy_value(b);
  Value c = app(app(atom(name), a), b);
  Value out = nullptr;
  Value *r = h(&out, c);
  EXPECT_EQ(r, &out);
  release_value(held_a);
  release_value(held_b);
  return out;
}

Value call1(BuiltinHandler h, const char *name, Value x) {
  Value held = copy_value(x);
  Value c = app(atom(name), x);
  Value out = nullptr;
  Value *r = h(&out, c);
  EXPECT_EQ(r, &out);
  release_value(held);
  return out;
}

struct Op {
  const char *name;
  BuiltinHandler handler;
};
const Op PLUS{"plus", prim_plus}, DASH{"dash", prim_dash}, MULT{"mult", prim_mult},
    OVER{"over", prim_over}, CENT{"cent", prim_cent}, POWA{"powa", prim_powa},
    LESS{"less", prim_less}, GTEQ{"gteq", prim_gteq}, SAME{"same", prim_same},
    DIFF{"diff", prim_diff}, CMPR{"cmpr", prim_cmpr}, BUCK{"buck", prim_buck},
    WAVE{"wave", prim_wave};

std::string run2(const Op &op, const std::string &a, const std::string &b) {
  return result(call2(op.handler, op.name, v(a), v(b)));
}
std::string run1(const Op &op, const std::string &x) {
  return result(call1(op.handler, op.name, v(x)));
}

struct Case2 {
  const Op *op;
  const char *a, *b, *want;
};

void run_table(const std::vector<Case2> &cases) {
  for (const Case2 &c : cases)
    EXPECT_EQ(run2(*c.op, c.a, c.b), c.want) << c.op->name << " " << c.a << " " << c.b;
}

class Ops : public ::testing::Test {
protected:
  // The kind test annotates applications, which looks names up.
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }
};

// The numb texts used below: "00" zero, "001" one, "004" two, "005"
// three, "0064" eight, "0032" one eighth, "0021765" 243.

// ------------------------------------------------------------ numbers

TEST_F(Ops, NumberTexts) {
  // The numb texts of the table above, from the kernels.
  EXPECT_EQ(result(hint_to_numb(v("3"))), "005");
  EXPECT_EQ(result(numb_power_of_two(3)), "0064");
  EXPECT_EQ(result(numb_power_of_two(-3)), "0032");
  EXPECT_EQ(result(numb_mult(v("005"), numb_power_of_two(0))), "005");
}

TEST_F(Ops, SameKindArithmetic) {
  run_table({
      {&PLUS, "2", "3", "5"},
      {&PLUS, "5", "05", "0"},
      {&PLUS, "99999999999999999999", "1", "100000000000000000000"},
      {&DASH, "5", "7", "02"},
      {&DASH, "001", "001", "00"},
      {&MULT, "3", "4", "12"},
      {&MULT, "05", "4", "020"},
      {&MULT, "005", "00", "00"},
      {&PLUS, "r1.5", "r2", "r3.5"},
      {&DASH, "r1", "r2.5", "r-1.5"},
      {&MULT, "r1.5", "r2", "r3"},
      {&OVER, "r1", "r4", "r0.25"},
      {&CENT, "r7", "r3", "r1"},
      {&POWA, "r4", "r0.5", "r2"},
  });
  // Numb kernels: 3 + 3 = 6, that is 2^1 + 2^2.
  EXPECT_EQ(run2(PLUS, "005", "005"), "0020");
}

TEST_F(Ops, PromotionBetweenNumberKinds) {
  run_table({
      // hint with numb: exact under plus, dash, mult and cent.
      {&PLUS, "1", "001", "004"},
      {&PLUS, "001", "1", "004"},
      {&DASH, "001", "1", "00"},
      {&DASH, "1", "001", "00"},
      {&MULT, "001", "2", "004"},
      {&CENT, "3", "004", "001"},
      {&CENT, "005", "2", "001"},
      // ... real under over and powa.
      {&OVER, "1", "004", "r0.5"},
      {&OVER, "004", "1", "r2"},
      {&POWA, "2", "004", "r4"},
      // anything with a real is real.
      {&PLUS, "1", "r0.5", "r1.5"},
      {&PLUS, "004", "r0.5", "r2.5"},
      {&DASH, "r0.5", "004", "r-1.5"},
      {&MULT, "r0.5", "3", "r1.5"},
      {&OVER, "r3", "2", "r1.5"},
      {&CENT, "07", "r3", "r-1"},
      {&POWA, "r2", "3", "r8"},
      {&POWA, "004", "r3", "r8"},
  });
}

TEST_F(Ops, DivisionAndRemainder) {
  run_table({
      {&OVER, "07", "2", "04"},
      {&OVER, "7", "02", "04"},
      {&OVER, "07", "02", "3"},
      {&OVER, "6", "3", "2"},
      {&OVER, "7", "0", "Z"},
      {&OVER, "0", "0", "Z"},
      {&OVER, "001", "001", "Z"},
      {&CENT, "07", "3", "2"},
      {&CENT, "7", "03", "2"},
      {&CENT, "07", "03", "1"},
      {&CENT, "6", "3", "0"},
      {&CENT, "5", "0", "Z"},
      {&CENT, "001", "00", "Z"},
      {&CENT, "r-7", "r3", "r-1"},
      {&OVER, "r1", "r0", "rinf"},
      {&OVER, "r-1", "r0", "r-inf"},
  });
  // A zero divisor never refuses in doubles.
  Value nan = call2(prim_over, "over", v("r0"), v("r0"));
  EXPECT_TRUE(std::isnan(real_value_of(nan)));
  release_value(nan);
  Value rem = call2(prim_cent, "cent", v("r1"), v("r0"));
  EXPECT_TRUE(std::isnan(real_value_of(rem)));
  release_value(rem);
}

TEST_F(Ops, Powers) {
  run_table({
      {&POWA, "2", "01", "0"},
      {&POWA, "2", "0", "1"},
      {&POWA, "02", "3", "08"},
      {&POWA, "2", "10", "1024"},
      {&POWA, "0", "0", "1"},
      // The numb two to any hint, built as one term.
      {&POWA, "004", "03", "0032"},
      {&POWA, "004", "3", "0064"},
      {&POWA, "004", "0", "001"},
      {&POWA, "004", "576460752303423488", "Z"},
      {&POWA, "004", "0576460752303423488", "Z"},
      // Any other numb base: square and multiply, no negative exponent.
      {&POWA, "005", "0", "001"},
      {&POWA, "00", "0", "001"},
      {&POWA, "005", "5", "0021765"},
      {&POWA, "005", "01", "Z"},
      {&POWA, "004", "004", "Z"},
      {&POWA, "005", "005", "Z"},
  });
  // The numb two written as a NumberList is no "004" text: it takes the
  // road of every other base and so refuses a negative exponent.
  // The cells 0, 1, 0, 0 under the sentinel: the numb text "004".
  Value two = app(app(atom("J"), atom("H")),
                  app(app(atom("J"), atom("K")),
                      app(app(atom("J"), atom("H")), app(app(atom("J"), atom("H")), atom("K")))));
  ASSERT_EQ(value_kind(copy_value(two)), 'o');
  EXPECT_EQ(result(call2(prim_plus, "plus", copy_value(two), v("0"))), "004");
  Value r = call2(prim_powa, "powa", copy_value(two), v("03"));
  EXPECT_EQ(result(r), "Z");
  EXPECT_EQ(result(call2(prim_powa, "powa", two, v("3"))), "0064");
}

// Results that no address space could hold end the process as memory
// running out, without trying: status 128 and one line on the error stream.
TEST_F(Ops, ImpossibleSizesEndAsMemoryRunningOut) {
  const Case2 cases[] = {
      {&POWA, "2", "9223854775807", nullptr},
      {&POWA, "03", "99999999999999999999", nullptr},
      {&POWA, "005", "18446744073709551616", nullptr}, // the numb three
      {&POWA, "0064", "4611686018427387904", nullptr}, // exponent 3 2^62
      {&MULT, "\"ab", "4611686018427387904", nullptr}, // 2^63 bytes
      {&MULT, "140737488355328", "[a]", nullptr},       // 2^47 bytes
  };
  for (const Case2 &c : cases)
    EXPECT_EXIT(run2(*c.op, c.a, c.b), testing::ExitedWithCode(128), "^Out of memory\\.\n$")
        << c.op->name << " " << c.a << " " << c.b;
}

TEST_F(Ops, NumberListOperands) {
  // The hint 1 as the cells ((J K) ((J K) K)): d0 1, d1 1, sentinel.
  auto one = [] { return app(app(atom("J"), atom("K")), app(app(atom("J"), atom("K")), atom("K"))); };
  ASSERT_EQ(value_kind(one()), 'i');
  EXPECT_EQ(result(call2(prim_plus, "plus", one(), v("2"))), "3");
  EXPECT_EQ(result(call2(prim_plus, "plus", v("\"x"), one())), "\"x1");
  EXPECT_EQ(result(call2(prim_mult, "mult", v("\"ab"), one())), "\"ab");
}

TEST_F(Ops, VoidOrArrayWithNumbersRefuses) {
  const Op *all[] = {&PLUS, &DASH, &MULT, &OVER, &CENT, &POWA};
  const char *others[] = {"5", "001", "r1", "\"ab", "[ab]", "K", "H", "I", "abc"};
  for (const Op *op : all) {
    for (const char *o : others) {
      EXPECT_EQ(run2(*op, "K", o), "Z") << op->name << " K " << o;
      EXPECT_EQ(run2(*op, o, "K"), "Z") << op->name << " " << o << " K";
      EXPECT_EQ(run2(*op, "Z", o), "Z") << op->name << " Z " << o;
    }
    // An application that is no number and no bracket text is void.
    Value f = app(atom("I"), v("5"));
    EXPECT_EQ(result(call2(op->handler, op->name, f, v("5"))), "Z") << op->name;
    // A void beside an array: push-back and push-front refuse it too.
    EXPECT_EQ(result(call2(op->handler, op->name, cray_of({v("1")}), atom("K"))), "Z");
    EXPECT_EQ(result(call2(op->handler, op->name, atom("K"), cray_of({v("1")}))), "Z");
  }
  // A cray with a number outside its cells.
  for (const Op *op : {&DASH, &MULT, &OVER, &CENT, &POWA, &PLUS}) {
    for (const char *n : {"001", "r1"}) {
      if (op != &OVER && op != &POWA) {
        EXPECT_EQ(result(call2(op->handler, op->name, cray_of({}), v(n))), "Z") << op->name << n;
      }
      if (op != &CENT) {
        EXPECT_EQ(result(call2(op->handler, op->name, v(n), cray_of({}))), "Z") << op->name << n;
      }
    }
  }
  EXPECT_EQ(result(call2(prim_plus, "plus", cray_of({}), v("1"))), "Z");
  EXPECT_EQ(result(call2(prim_cent, "cent", cray_of({}), v("1"))), "Z");
  EXPECT_EQ(result(call2(prim_dash, "dash", v("1"), cray_of({}))), "Z");
}

// ------------------------------------------------------------ texts

TEST_F(Ops, Join) {
  run_table({
      {&PLUS, "\"ab", "05", "\"ab05"},
      {&PLUS, "05", "\"ab", "\"05ab"},
      {&PLUS, "[a]", "r1.5", "[a1.500000e+00]"},
      {&PLUS, "r1.5", "\"", "\"1.500000e+00"},
      {&PLUS, "[a]", "\"b", "\"ab"},
      {&PLUS, "\"b", "[a]", "\"ba"},
      {&PLUS, "\"", "\"", "\""},
      {&PLUS, "[a]", "[b]", "[ab]"},
      {&PLUS, "[]", "[]", "[]"},
      {&PLUS, "[a]", "5", "[a5]"},
      {&PLUS, "001", "[x]", "[001x]"},
      {&PLUS, "\"a", "\"b\"c", "\"ab\"c"},
      // The texts of numbers are canonical: a digit atom with other bytes
      // reads up to its first non-digit.
      {&PLUS, "[x]", "12x", "[x12]"},
      {&PLUS, "\"ab", "[cd]", "\"abcd"},
  });
  // NUL bytes are kept on both sides.
  Value a = make_post(make_bytes_from("a\0b", 3));
  Value b = make_zits_from("\0", 1);
  Value r = call2(prim_plus, "plus", a, b);
  EXPECT_EQ(result(r), std::string("\"a\0b\0", 5));
  // A lazy concatenation joins as its flattened text.
  Value lazy = app(v("[ab]"), v("[cd]"));
  EXPECT_EQ(result(call2(prim_plus, "plus", lazy, v("\"!"))), "\"ab[cd]!");
}

TEST_F(Ops, JoinRefusesArraysAndOthers) {
  run_table({
      {&DASH, "\"ab", "\"ab", "Z"},
      {&DASH, "[ab]", "\"ab", "Z"},
      {&MULT, "\"ab", "[ab]", "Z"},
      {&OVER, "\"ab", "1", "Z"},
      {&CENT, "[a]", "1", "Z"},
      {&POWA, "[a]", "1", "Z"},
      {&CENT, "\"a", "\"b", "Z"},
  });
  EXPECT_EQ(result(call2(prim_plus, "plus", v("\"a"), cray_of({}))), "Z");
  EXPECT_EQ(result(call2(prim_plus, "plus", cray_of({}), v("[a]"))), "Z");
}

TEST_F(Ops, DropTexts) {
  run_table({
      {&DASH, "\"hello", "2", "\"llo"},
      {&DASH, "\"hello", "02", "\"hel"},
      {&DASH, "\"hello", "5", "\""},
      {&DASH, "\"hello", "05", "\""},
      {&DASH, "\"hello", "6", "Z"},
      {&DASH, "\"hello", "06", "Z"},
      {&DASH, "\"hello", "0", "\"hello"},
      {&DASH, "\"", "0", "\""},
      {&DASH, "\"", "1", "Z"},
      {&DASH, "[a[b]c]", "1", "[[b]c]"},
      {&DASH, "[a[b]c]", "2", "Z"},
      {&DASH, "[a[b]c]", "01", "[a[b]]"},
      {&DASH, "[a[b]c]", "02", "Z"},
      {&DASH, "[a[b]c]", "5", "[]"},
      {&DASH, "[a[b]c]", "05", "[]"},
      {&DASH, "[a[b]c]", "6", "Z"},
      {&DASH, "[abc]", "0", "[abc]"},
      {&DASH, "5", "\"ab", "Z"},
      {&DASH, "\"ab", "001", "Z"},
      {&DASH, "[ab]", "r1", "Z"},
      // Counts are taken modulo 2^64 into the signed range; -2^63 (also
      // read from 2^63) exceeds every length.
      {&DASH, "\"hello", "18446744073709551617", "\"ello"},  // 2^64 + 1
      {&DASH, "\"hello", "018446744073709551615", "\"ello"}, // -(2^64 - 1)
      {&DASH, "\"hello", "18446744073709551614", "\"hel"},   // 2^64 - 2
      {&DASH, "\"ab", "18446744073709551616", "\"ab"},       // 2^64
      {&DASH, "\"ab", "018446744073709551616", "\"ab"},      // -2^64
      {&DASH, "\"ab", "36893488147419103234", "\""},         // 2^65 + 2
      {&DASH, "\"ab", "09223372036854775808", "Z"},           // -2^63
      {&DASH, "\"ab", "9223372036854775808", "Z"},            // 2^63
      {&DASH, "[ab]", "18446744073709551617", "[b]"},
      {&DASH, "[ab]", "18446744073709551615", "[a]"},          // 2^64 - 1
  });
  // A lazy concatenation is cut in its flattened text "ab[cd]".
  Value lazy = app(v("[ab]"), v("[cd]"));
  EXPECT_EQ(result(call2(prim_dash, "dash", lazy, v("2"))), "[[cd]]");
}

TEST_F(Ops, ApplyMakesALazyConcatenation) {
  Value a = v("[ab]"), b = v("[cd]");
  Value r = call2(prim_dash, "dash", copy_value(a), copy_value(b));
  ASSERT_TRUE(is_app(r));
  EXPECT_EQ(app_fun(r), a);
  EXPECT_EQ(app_arg(r), b);
  EXPECT_EQ(value_kind(copy_value(r)), 'u');
  // Read as [ab] with [cd] appended as one element.
  EXPECT_EQ(bytes_string(zits_bytes(copy_value(r))), "ab[cd]");
  // plus of the same two is the flat text of the same bytes.
  EXPECT_EQ(result(call2(prim_plus, "plus", copy_value(a), copy_value(b))), "[abcd]");
  // buck and wave take it apart again.
  Value first = call1(prim_buck, "buck", copy_value(r));
  Value rest = call1(prim_wave, "wave", copy_value(r));
  EXPECT_EQ(first, a);
  EXPECT_EQ(rest, b);
  release_value(first);
  release_value(rest);
  release_value(r);
  EXPECT_EQ(node_refs(a), 1u);
  EXPECT_EQ(node_refs(b), 1u);
  release_value(a);
  release_value(b);
}

TEST_F(Ops, RepeatTexts) {
  run_table({
      {&MULT, "\"ab", "3", "\"ababab"},
      {&MULT, "3", "\"ab", "\"ababab"},
      {&MULT, "\"ab", "0", "\""},
      {&MULT, "\"ab", "01", "Z"},
      {&MULT, "01", "\"ab", "Z"},
      {&MULT, "\"ab", "1", "\"ab"},
      {&MULT, "\"abc", "5", "\"abcabcabcabcabc"},
      {&MULT, "[a]", "3", "[aaa]"},
      {&MULT, "[x[y]]", "2", "[x[y]x[y]]"},
      {&MULT, "[a]", "0", "[]"},
      {&MULT, "\"", "1000000000000", "\""},
      {&MULT, "[]", "99999999999999999999999", "[]"},
      // Counts are taken modulo 2^64 into the signed range.
      {&MULT, "\"ab", "18446744073709551618", "\"abab"},     // 2^64 + 2
      {&MULT, "18446744073709551618", "[ab]", "[abab]"},
      {&MULT, "\"ab", "18446744073709551616", "\""},         // 2^64
      {&MULT, "\"ab", "018446744073709551616", "\""},        // -2^64
      {&MULT, "\"ab", "018446744073709551615", "\"ab"},      // -(2^64 - 1)
      {&MULT, "\"ab", "18446744073709551615", "Z"},           // 2^64 - 1
      {&MULT, "\"ab", "9223372036854775808", "Z"},            // 2^63
      {&MULT, "\"ab", "001", "Z"},
      {&MULT, "[a]", "r2", "Z"},
  });
  // Every count up to 40 against plain repetition.
  for (int n = 0; n <= 40; n++) {
    std::string want = "\"";
    for (int i = 0; i < n; i++) want += "xyz";
    EXPECT_EQ(run2(MULT, "\"xyz", std::to_string(n)), want) << n;
  }
}

// ------------------------------------------------------------ arrays

TEST_F(Ops, ArrayConcatAndDrop) {
  auto abc = [] { return cray_of({v("x"), nullptr, v("z")}); };
  EXPECT_EQ(result(call2(prim_plus, "plus", abc(), cray_of({v("w")}))), "{x,_,z,w}");
  EXPECT_EQ(result(call2(prim_plus, "plus", cray_of({}), cray_of({}))), "{}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("1"))), "{x,_}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("01"))), "{_,z}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("0"))), "{x,_,z}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("3"))), "{}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("03"))), "{}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("4"))), "Z");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("09223372036854775808"))), "Z");
  // Counts modulo 2^64: 2^64 + 1 drops one slot at the back, -(2^64 - 1)
  // reads as 1 too, 2^64 - 1 as -1.
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("18446744073709551617"))), "{x,_}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("018446744073709551615"))), "{x,_}");
  EXPECT_EQ(result(call2(prim_dash, "dash", abc(), v("18446744073709551615"))), "{_,z}");
  EXPECT_EQ(result(call2(prim_dash, "dash", cray_of({}), cray_of({}))), "Z");

  // Kept slots share their elements, which gain one reference each.
  Value e = v("e");
  Value c = cray_of({copy_value(e), v("f")});
  Value d = call2(prim_dash, "dash", copy_value(c), v("1"));
  EXPECT_EQ(cray_slot(d, 0), e);
  EXPECT_EQ(node_refs(e), 3u);
  EXPECT_EQ(node_refs(c), 1u); // the argument is unchanged and released
  release_value(d);
  release_value(c);
  EXPECT_EQ(node_refs(e), 1u);
  release_value(e);
}

TEST_F(Ops, ArrayLimits) {
  // A cray whose header claims the most slots: every bound is tested
  // before a slot is read.
  Value big = make_empty_cray(1);
  set_aux_field(big, (uint64_t)CRAY_MAX_SLOTS);
  Value one = cray_of({v("e")});
  EXPECT_EQ(result(call2(prim_plus, "plus", copy_value(big), copy_value(one))), "Z");
  EXPECT_EQ(result(call2(prim_plus, "plus", copy_value(one), copy_value(big))), "Z");
  EXPECT_EQ(result(call2(prim_over, "over", copy_value(big), v("1"))), "Z");
  EXPECT_EQ(result(call2(prim_powa, "powa", copy_value(big), v("1"))), "Z");
  EXPECT_EQ(result(call2(prim_cent, "cent", v("1"), copy_value(big))), "Z");
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(big), v("2"))), "Z");
  // Repetition answers Z past the limit.
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(one), v("67108864"))), "Z");
  Value two = cray_of({v("a"), v("b")});
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(two), v("33554432"))), "Z");
  EXPECT_EQ(result(call2(prim_mult, "mult", v("99999999999999999999"), copy_value(two))), "Z");
  EXPECT_EQ(node_refs(big), 1u);
  EXPECT_EQ(node_refs(one), 1u);
  set_aux_field(big, 1);
  release_value(big);
  release_value(one);
  release_value(two);
}

TEST_F(Ops, ArrayRepeat) {
  Value e = v("e");
  Value one = cray_of({copy_value(e)});
  Value r = call2(prim_mult, "mult", copy_value(one), v("3"));
  EXPECT_EQ(describe(r), "{e,e,e}");
  // The element has gained three references (one per copy).
  EXPECT_EQ(node_refs(e), 5u);
  release_value(r);
  EXPECT_EQ(node_refs(e), 2u);
  EXPECT_EQ(result(call2(prim_mult, "mult", v("2"), cray_of({v("a"), nullptr}))), "{a,_,a,_}");
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(one), v("0"))), "{}");
  EXPECT_EQ(result(call2(prim_mult, "mult", cray_of({}), v("99999999999999999999"))), "{}");
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(one), v("01"))), "Z");
  // Counts modulo 2^64: 2^64 + 3 repeats three times, 2^64 gives none.
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(one), v("18446744073709551619"))),
            "{e,e,e}");
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(one), v("18446744073709551616"))), "{}");
  EXPECT_EQ(result(call2(prim_mult, "mult", copy_value(one), v("9223372036854775808"))), "Z");
  release_value(one);
  release_value(e);
}

TEST_F(Ops, PushBackAndFront) {
  auto ab = [] { return cray_of({v("a"), v("b")}); };
  EXPECT_EQ(result(call2(prim_over, "over", ab(), v("5"))), "{a,b,5}");
  EXPECT_EQ(result(call2(prim_powa, "powa", ab(), v("\"t"))), "{a,b,\"t}");
  EXPECT_EQ(result(call2(prim_over, "over", ab(), ab())), "{a,b,{a,b}}");
  EXPECT_EQ(result(call2(prim_powa, "powa", ab(), v("r0.5"))), "{a,b,r0.5}");
  EXPECT_EQ(result(call2(prim_cent, "cent", v("[q]"), ab())), "{[q],a,b}");
  EXPECT_EQ(result(call2(prim_cent, "cent", ab(), ab())), "{{a,b},a,b}");
  EXPECT_EQ(result(call2(prim_cent, "cent", v("001"), cray_of({}))), "{001}");
  EXPECT_EQ(result(call2(prim_over, "over", ab(), atom("K"))), "Z");
  EXPECT_EQ(result(call2(prim_cent, "cent", atom("K"), ab())), "Z");
  EXPECT_EQ(result(call2(prim_over, "over", v("5"), ab())), "Z");
}

// ------------------------------------------------------------ comparisons

TEST_F(Ops, Comparisons) {
  run_table({
      {&LESS, "\"abc", "Z", "K"},
      {&LESS, "5", "001", "K"},
      {&LESS, "999", "00", "K"},
      {&LESS, "5", "r1", "K"},
      {&GTEQ, "r1", "5", "K"},
      {&LESS, "03", "2", "K"},
      {&LESS, "03", "02", "K"},
      {&LESS, "2", "03", "H"},
      {&GTEQ, "2", "2", "K"},
      {&GTEQ, "2", "3", "H"},
      {&LESS, "\"ab", "\"abc", "K"},
      {&LESS, "[b]", "[ab]", "H"},
      {&LESS, "rnan", "r1", "H"},
      {&GTEQ, "rnan", "r1", "H"},
      {&LESS, "r1", "rnan", "H"},
      {&SAME, "K", "K", "Z"},
      {&DIFF, "K", "K", "Z"},
      {&SAME, "1", "001", "H"},
      {&DIFF, "1", "001", "K"},
      {&SAME, "r0", "r-0", "K"},
      {&DIFF, "r0", "r-0", "H"},
      {&SAME, "rnan", "rnan", "H"},
      {&SAME, "\"ab", "\"ab", "K"},
      {&SAME, "[ab]", "[ab]", "K"},
      {&DIFF, "[ab]", "[ac]", "K"},
      {&SAME, "05", "05", "K"},
      {&CMPR, "10", "9", "1"},
      {&CMPR, "9", "10", "01"},
      {&CMPR, "5", "5", "0"},
      {&CMPR, "K", "K", "0"},
  });
  // One node given twice.
  for (const char *x : {"K", "rnan", "5"}) {
    Value n = v(x);
    EXPECT_EQ(result(call2(prim_same, "same", copy_value(n), copy_value(n))), "K") << x;
    EXPECT_EQ(result(call2(prim_diff, "diff", copy_value(n), copy_value(n))), "H") << x;
    EXPECT_EQ(result(call2(prim_cmpr, "cmpr", copy_value(n), copy_value(n))), "0") << x;
    release_value(n);
  }
  // An atom sorts before an application.
  EXPECT_EQ(result(call2(prim_cmpr, "cmpr", v("zzz"), app(atom("I"), atom("a")))), "1");
  EXPECT_EQ(result(call2(prim_cmpr, "cmpr", app(atom("I"), atom("a")), v("zzz"))), "01");
  // Arrays element by element; empty slots are distinct voids.
  EXPECT_EQ(result(call2(prim_less, "less", v("\"ab"), cray_of({}))), "K");
  EXPECT_EQ(result(call2(prim_gteq, "gteq", cray_of({nullptr}), cray_of({nullptr}))), "Z");
  EXPECT_EQ(result(call2(prim_less, "less", cray_of({nullptr}), cray_of({nullptr}))), "H");
  EXPECT_EQ(result(call2(prim_same, "same", cray_of({v("1")}), cray_of({v("1")}))), "K");
  EXPECT_EQ(result(call2(prim_less, "less", cray_of({v("1")}), cray_of({v("2")}))), "K");
}

TEST_F(Ops, Raws) {
  Value n = v("abc");
  EXPECT_EQ(result(call2(prim_raws, "raws", copy_value(n), copy_value(n))), "K");
  EXPECT_EQ(result(call2(prim_raws, "raws", copy_value(n), v("abc"))), "H");
  EXPECT_EQ(node_refs(n), 1u);
  release_value(n);
}

// ------------------------------------------------------------ buck, wave

TEST_F(Ops, BuckAndWave) {
  struct Case {
    const char *x, *buck, *wave;
  } cases[] = {
      {"\"abc", "[a]", "\"bc"},
      {"\"a", "[a]", "\""},
      {"\"", "Z", "Z"},
      {"\"\nx", "[[p]]", "\"x"},
      {"\"[x", "[[q]]", "\"x"},
      {"\"]x", "[[r]]", "\"x"},
      {"r1.5", "K", "r-1.5"},
      {"r0", "K", "r-0"},
      {"r-0", "H", "r0"},
      {"r-inf", "H", "rinf"},
      {"0", "K", "0"},
      {"5", "K", "05"},
      {"05", "H", "5"},
      {"00", "K", "00"},
      {"005", "K", "H"}, // wave checked below: the numb minus three
      {"[]", "Z", "Z"},
      {"[a[bc]]", "[a]", "[bc]"},
      {"K", "Z", "Z"},
      {"abc", "Z", "Z"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run1(BUCK, c.x), c.buck) << c.x;
    if (std::string(c.x) != "005") {
      EXPECT_EQ(run1(WAVE, c.x), c.wave) << c.x;
    }
  }
  // The numb three negated, and back.
  Value minus3 = call1(prim_wave, "wave", v("005"));
  EXPECT_EQ(value_kind(copy_value(minus3)), 'o');
  EXPECT_EQ(result(call1(prim_buck, "buck", copy_value(minus3))), "H");
  EXPECT_EQ(result(call1(prim_wave, "wave", minus3)), "005");
  // Arrays have no case.
  EXPECT_EQ(result(call1(prim_buck, "buck", cray_of({v("1")}))), "Z");
  EXPECT_EQ(result(call1(prim_wave, "wave", cray_of({v("1")}))), "Z");
  // The last element of a bracket text as its character's name.
  Value last = call1(prim_wave, "wave", v("[ab]"));
  ASSERT_TRUE(is_atom(last));
  EXPECT_EQ(char_name_code(atom_chars(last), atom_length_of(last)), 'b');
  release_value(last);
  // A NUL first byte stays in the one-character text.
  Value nul = call1(prim_buck, "buck", make_post(make_bytes_from("\0z", 2)));
  EXPECT_EQ(value_kind(copy_value(nul)), 'u');
  EXPECT_EQ(atom_length_of(nul), 3);
  EXPECT_EQ(memcmp(atom_chars(nul), "[\0]", 3), 0);
  release_value(nul);
  // A NaN keeps its payload under wave; buck reads its sign bit.
  double q = std::nan("0x5");
  uint64_t bits;
  memcpy(&bits, &q, sizeof bits);
  Value w = call1(prim_wave, "wave", make_real(q));
  double got = real_value_of(w);
  uint64_t got_bits;
  memcpy(&got_bits, &got, sizeof got_bits);
  EXPECT_EQ(got_bits, bits ^ (uint64_t(1) << 63));
  EXPECT_EQ(result(call1(prim_buck, "buck", w)), "H");
  EXPECT_EQ(result(call1(prim_buck, "buck", make_real(q))), "K");
}

// ------------------------------------------------------------ registry

TEST_F(Ops, RegistryRowsReachTheHandlers) {
  struct Row {
    const char *name;
    BuiltinHandler handler;
    int arity;
  } rows[] = {
      {"plus", prim_plus, 2}, {"dash", prim_dash, 2}, {"mult", prim_mult, 2},
      {"over", prim_over, 2}, {"cent", prim_cent, 2}, {"powa", prim_powa, 2},
      {"less", prim_less, 2}, {"gteq", prim_gteq, 2}, {"same", prim_same, 2},
      {"diff", prim_diff, 2}, {"cmpr", prim_cmpr, 2}, {"raws", prim_raws, 2},
      {"buck", prim_buck, 1}, {"wave", prim_wave, 1},
  };
  for (const Row &r : rows) {
    BuiltinRegistryEntry *e = registry_find(make_bytes(r.name));
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->second.handler, r.handler) << r.name;
    EXPECT_EQ(e->second.arity, r.arity) << r.name;
  }
}

TEST_F(Ops, ArgumentsAreNotChanged) {
  // Every argument comes back with its count as before, unchanged.
  Value a = v("\"hello"), b = v("3"), z = v("[a[b]]");
  for (const Op *op : {&PLUS, &DASH, &MULT, &OVER, &CENT, &POWA, &LESS, &SAME, &CMPR}) {
    release_value(call2(op->handler, op->name, copy_value(a), copy_value(b)));
    release_value(call2(op->handler, op->name, copy_value(z), copy_value(b)));
    release_value(call2(op->handler, op->name, copy_value(b), copy_value(z)));
  }
  release_value(call1(prim_buck, "buck", copy_value(z)));
  release_value(call1(prim_wave, "wave", copy_value(a)));
  EXPECT_EQ(node_refs(a), 1u);
  EXPECT_EQ(node_refs(b), 1u);
  EXPECT_EQ(node_refs(z), 1u);
  EXPECT_EQ(result(a), "\"hello");
  EXPECT_EQ(result(b), "3");
  EXPECT_EQ(result(z), "[a[b]]");
}

} // namespace
