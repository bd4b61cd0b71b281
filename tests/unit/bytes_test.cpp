// bytes_test.cpp - element access inside texts: the checked families
// rec (bracket texts) and rel (byte texts) with their offsets, bounds,
// widths, bracket weights and in-place or copied writes, and the unchecked
// families red and rem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_calls.h"
#include "kinds/hint.h"
#include "primitives/bytes.h"
#include "primitives/update.h"

using namespace byte_calls;

namespace {

struct Family {
  const char *name;
  BuiltinHandler h;
};
const Family RECH{"rech", prim_rech}, RECI{"reci", prim_reci}, RECJ{"recj", prim_recj},
    RECK{"reck", prim_reck}, RECL{"recl", prim_recl}, RECM{"recm", prim_recm},
    RECN{"recn", prim_recn}, RECO{"reco", prim_reco}, RELH{"relh", prim_relh},
    RELI{"reli", prim_reli}, RELJ{"relj", prim_relj}, RELK{"relk", prim_relk},
    RELL{"rell", prim_rell}, RELM{"relm", prim_relm}, RELN{"reln", prim_reln},
    RELO{"relo", prim_relo}, REDH{"redh", prim_redh}, REDI{"redi", prim_redi},
    REDK{"redk", prim_redk}, REDL{"redl", prim_redl}, REDM{"redm", prim_redm},
    REDO{"redo", prim_redo}, REMH{"remh", prim_remh}, REMJ{"remj", prim_remj},
    REML{"reml", prim_reml}, REMN{"remn", prim_remn}, REDJ{"redj", prim_redj},
    REDN{"redn", prim_redn}, REMI{"remi", prim_remi}, REMK{"remk", prim_remk},
    REMM{"remm", prim_remm}, REMO{"remo", prim_remo};

struct ReadCase {
  const Family *f;
  std::string text, offset, want;
};

struct WriteCase {
  const Family *f;
  std::string text, offset, value, want;
};

const std::string EIGHT_FF = std::string(8, '\xff');

class Bytes : public WithPrelude {};

} // namespace

TEST_F(Bytes, CheckedReads) {
  std::vector<ReadCase> cases = {
      {&RECH, "[abc]", "0", "97"},
      {&RECH, "[abc]", "2", "99"},
      {&RECH, "[abc]", "01", "99"},
      {&RECH, "[abc]", "03", "97"},
      {&RECH, "[abc]", "3", "Z"},
      {&RECH, "[abc]", "04", "Z"},
      {&RECH, "[]", "0", "Z"},
      {&RECH, "[]", "01", "Z"},
      {&RECI, "[ab]", "0", "25185"}, // 97 + 98 * 256
      {&RECI, "[ab]", "1", "Z"},
      {&RECI, "[ab]", "01", "Z"},
      {&RECJ, "[abcd]", "0", "1684234849"},
      {&RECK, "[" + EIGHT_FF + "]", "0", "18446744073709551615"},
      {&RECK, "[abcdefgh]", "1", "Z"},
      {&RECH, "[a[b]c]", "1", "91"},
      {&RELH, "\"abc", "1", "98"},
      {&RELH, "\"abc", "01", "99"},
      {&RELH, "\"", "0", "Z"},
      {&RELH, "\"", "01", "Z"},
      {&RELI, "\"\x01\x02", "0", "513"},
      {&RELJ, "\"\xff\xff\xff\xff", "0", "4294967295"},
      {&RELK, "\"" + EIGHT_FF, "0", "18446744073709551615"},
      {&RELK, std::string("\"\x01\0\0\0\0\0\0\0\x07", 10), "0", "1"},
      // Kinds: a post to rec, a zits to rel, numbers and reals, a numb offset.
      {&RECH, "\"abc", "0", "Z"},
      {&RELH, "[abc]", "0", "Z"},
      {&RECH, "5", "0", "Z"},
      {&RELH, "r1.5", "0", "Z"},
      {&RECH, "[abc]", "001", "Z"},
      {&RELH, "\"abc", "001", "Z"},
      {&RECH, "[abc]", "[0]", "Z"},
      {&RELH, "\"abc", "K", "97"}, // K reads as the hint 0
  };
  for (const ReadCase &c : cases)
    EXPECT_EQ(run(c.f->h, c.f->name, {v(c.text), v(c.offset)}), c.want)
        << c.f->name << " " << c.text << " " << c.offset;
}

TEST_F(Bytes, NulBytesInsideTexts) {
  // The length prefix, not a NUL, ends a byte text's data.
  std::string data("\0\0z", 3);
  EXPECT_EQ(run(RELH.h, "relh", {v("\"" + data), v("2")}), "122");
  EXPECT_EQ(run(RELH.h, "relh", {v("\"" + data), v("01")}), "122");
}

TEST_F(Bytes, HugeOffsetsAreOutside) {
  for (const Family *f : {&RECH, &RECI, &RECJ, &RECK})
    EXPECT_EQ(run(f->h, f->name, {v("[abcdefghij]"), v("9223372036854775807")}), "Z") << f->name;
  for (const Family *f : {&RELH, &RELI, &RELJ, &RELK})
    EXPECT_EQ(run(f->h, f->name, {v("\"abcdefghij"), v("9223372036854775807")}), "Z") << f->name;
  // The most negative offset stays negative after L is added.
  EXPECT_EQ(run(RECH.h, "rech", {v("[abc]"), v("09223372036854775808")}), "Z");
}

TEST_F(Bytes, CheckedWrites) {
  std::vector<WriteCase> cases = {
      {&RECL, "[abc]", "0", "100", "[dbc]"},
      {&RECL, "[abc]", "01", "100", "[abd]"},
      {&RECL, "[abc]", "3", "100", "Z"},
      {&RECL, "[abc]", "0", "91", "Z"},  // '[' would unbalance
      {&RECL, "[abc]", "0", "93", "Z"},  // and so would ']'
      {&RECL, "[[]]", "0", "91", "[[]]"}, // '[' over '[' keeps the weight
      {&RECL, "[[]]", "0", "97", "Z"},
      {&RECL, "[abc]", "0", "321", "[Abc]"}, // low byte 65
      {&RECM, "[abc]", "0", "23899", "[[]c]"}, // '[' then ']'
      {&RECM, "[[]]", "0", "23389", "[][]"},   // ']' then '[': same sum
      {&RECM, "[abc]", "0", "23387", "Z"},     // '[' '[' adds 2
      {&RECN, "[abcd]", "0", "1701209960", "[hgfe]"},
      {&RECO, "[abcdefgh]", "0", "01", "[" + EIGHT_FF + "]"}, // 0xFF weighs 0
      {&RECO, "[abcdefg]", "0", "01", "Z"},
      {&RELL, "\"abc", "1", "120", "\"axc"},
      {&RELL, "\"abc", "0", "01", "\"\xff" "bc"},
      {&RELL, "\"abc", "0", "91", "\"[bc"}, // no weight in byte texts
      {&RELL, "\"", "0", "1", "Z"},
      {&RELM, "\"abc", "1", "22616", "\"aXX"},
      {&RELM, "\"abc", "2", "22616", "Z"},
      {&RELN, "\"abcde", "1", "1701209960", "\"ahgfe"},
      {&RELN, "\"abc", "0", "1701209960", "Z"},
      {&RELO, "\"abcdefgh", "0", "01", "\"" + EIGHT_FF},
      // Kinds, in order: text, offset, value.
      {&RECL, "\"abc", "0", "100", "Z"},
      {&RELL, "[abc]", "0", "100", "Z"},
      {&RELL, "\"abc", "001", "100", "Z"},
      {&RELL, "\"abc", "0", "001", "Z"},
      {&RECL, "[abc]", "0", "r1", "Z"},
  };
  for (const WriteCase &c : cases)
    EXPECT_EQ(run(c.f->h, c.f->name, {v(c.text), v(c.offset), v(c.value)}), c.want)
        << c.f->name << " " << c.text << " " << c.offset << " " << c.value;
}

TEST_F(Bytes, UnsharedTextIsWrittenInPlace) {
  for (const Family *f : {&RECL, &RELL}) {
    Value text = f == &RECL ? v("[abc]") : v("\"abc");
    Node *seen = text; // no reference: the call holds the only one
    Value r = call(f->h, f->name, {text, v("1"), v("120")});
    EXPECT_EQ(r, seen) << f->name;
    EXPECT_EQ(describe(r), f == &RECL ? "[axc]" : "\"axc");
    EXPECT_EQ(node_refs(r), 1u);
    release_value(r);
  }
}

TEST_F(Bytes, SharedTextIsCopied) {
  for (const Family *f : {&RECL, &RELL}) {
    Value held = f == &RECL ? v("[abc]") : v("\"abc");
    Value r = call(f->h, f->name, {copy_value(held), v("1"), v("120")});
    EXPECT_NE(r, held) << f->name;
    EXPECT_EQ(describe(r), f == &RECL ? "[axc]" : "\"axc");
    EXPECT_EQ(describe(held), f == &RECL ? "[abc]" : "\"abc");
    EXPECT_EQ(node_refs(held), 1u);
    release_value(r);
    release_value(held);
  }
}

TEST_F(Bytes, SharedCallIsCopied) {
  // The text's only reference is the call's, but the call node itself is
  // held elsewhere (a definition's term): the text must not change.
  Value text = v("\"abc");
  Node *seen = text;
  Value c = app(app(app(atom("rell"), text), v("0")), v("100"));
  Value kept = copy_value(c);
  Value out = nullptr;
  prim_rell(&out, c);
  EXPECT_NE(out, seen);
  EXPECT_EQ(describe(out), "\"dbc");
  EXPECT_EQ(describe(seen), "\"abc");
  release_value(out);
  release_value(kept);
}

TEST_F(Bytes, RefusedWriteChangesNothing) {
  Value text = v("[abc]");
  Node *seen = text;
  Value held = copy_value(text);
  EXPECT_EQ(run(RECL.h, "recl", {text, v("0"), v("91")}), "Z");
  EXPECT_EQ(describe(seen), "[abc]");
  release_value(held);
  // The same for an unshared text.
  EXPECT_EQ(run(RECL.h, "recl", {v("[abc]"), v("3"), v("100")}), "Z");
}

TEST_F(Bytes, ConcatenationIsReadFlatAndCopiedOnWrite) {
  Value cat = app(v("[ab]"), v("[cd]")); // [ab[cd]]
  ASSERT_TRUE(is_zits(copy_value(cat)));
  EXPECT_EQ(run(RECH.h, "rech", {copy_value(cat), v("2")}), "91");
  EXPECT_EQ(run(RECH.h, "rech", {copy_value(cat), v("01")}), "93");
  EXPECT_EQ(run(RECL.h, "recl", {copy_value(cat), v("0"), v("120")}), "[xb[cd]]");
  // Even when nothing else holds it, a concatenation becomes a flat atom.
  Value r = call(RECL.h, "recl", {cat, v("3"), v("120")});
  EXPECT_TRUE(is_atom(r));
  EXPECT_EQ(result(r), "[ab[xd]]");
}

TEST_F(Bytes, UncheckedReadsAndWrites) {
  EXPECT_EQ(run(REDH.h, "redh", {v("[abc]"), v("0")}), "97");
  EXPECT_EQ(run(REDH.h, "redh", {v("[abc]"), v("2")}), "99");
  EXPECT_EQ(run(REDH.h, "redh", {v("[abc]"), v("01")}), "98"); // the sign is ignored
  EXPECT_EQ(run(REDI.h, "redi", {v("[ab]"), v("0")}), "25185");
  EXPECT_EQ(run(REDK.h, "redk", {v("[" + EIGHT_FF + "]"), v("0")}), "18446744073709551615");
  EXPECT_EQ(run(REMH.h, "remh", {v("\"abc"), v("2")}), "99");
  EXPECT_EQ(run(REMJ.h, "remj", {v("\"abcd"), v("0")}), "1684234849");
  EXPECT_EQ(run(REDL.h, "redl", {v("[abc]"), v("0"), v("01")}), "[\x01" "bc]");
  EXPECT_EQ(run(REDL.h, "redl", {v("[abc]"), v("0"), v("256")}), std::string("[\0bc]", 5));
  EXPECT_EQ(run(REDM.h, "redm", {v("[abc]"), v("1"), v("22616")}), "[aXX]");
  EXPECT_EQ(run(REMN.h, "remn", {v("\"abcde"), v("1"), v("1212696648")}), "\"aHHHH");
}

TEST_F(Bytes, UncheckedWritesChangeEveryHolder) {
  Value held = v("[abc]");
  Value r = call(REDL.h, "redl", {copy_value(held), v("0"), v("100")});
  EXPECT_EQ(r, held);
  EXPECT_EQ(describe(held), "[dbc]");
  release_value(r);
  Value post = v("\"abc");
  r = call(REML.h, "reml", {copy_value(post), v("1"), v("120")});
  EXPECT_EQ(r, post);
  EXPECT_EQ(describe(post), "\"axc");
  release_value(r);
  release_value(held);
  release_value(post);
}

TEST_F(Bytes, UncheckedFamiliesRefuseWrongKinds) {
  EXPECT_EQ(run(REDH.h, "redh", {v("\"abc"), v("0")}), "Z");
  EXPECT_EQ(run(REMH.h, "remh", {v("[abc]"), v("0")}), "Z");
  EXPECT_EQ(run(REDH.h, "redh", {app(v("[a]"), v("[b]")), v("0")}), "Z");
  EXPECT_EQ(run(REDH.h, "redh", {v("[abc]"), v("001")}), "Z");
  EXPECT_EQ(run(REML.h, "reml", {v("\"abc"), v("0"), v("r1")}), "Z");
  EXPECT_EQ(run(REDO.h, "redo", {v("5"), v("0"), v("1")}), "Z");
}

// Outside the limits of the unchecked families (an element past the end,
// a lazy concatenation, a bracket text left unbalanced) the answer is Z and
// the text, held elsewhere too, keeps its bytes. Inside them nothing is
// checked beyond that: the sign of the offset is ignored, shared texts
// change in place.
TEST_F(Bytes, UncheckedAccessOutsideTheTextRefuses) {
  std::vector<ReadCase> reads = {
      {&REDH, "[abc]", "3", "Z"},
      {&REDH, "[abc]", "03", "Z"},
      {&REDH, "[]", "0", "Z"},
      {&REDK, "[a]", "0", "Z"},
      {&REDJ, "[abcd]", "1", "Z"},
      {&REDJ, "[abcd]", "0", "1684234849"},
      {&REDH, "[abc]", "18446744073709551617", "98"}, // 2^64 + 1 is 1
      {&REDH, "[abc]", "18446744073709551615", "Z"},  // 2^64 - 1
      {&REMH, "\"abc", "3", "Z"},
      {&REMI, "\"a", "0", "Z"},
      {&REMK, "\"abcdefgh", "1", "Z"},
      {&REMK, "\"abcdefgh", "0", "7523094288207667809"},
  };
  for (const ReadCase &c : reads)
    EXPECT_EQ(run(c.f->h, c.f->name, {v(c.text), v(c.offset)}), c.want)
        << c.f->name << " " << c.text << " " << c.offset;

  std::vector<WriteCase> writes = {
      {&REDO, "[qz]", "0", "1", "Z"},
      {&REDL, "[qa]", "2", "100", "Z"},
      {&REDL, "[qa]", "1", "100", "[qd]"},
      {&REDL, "[]", "0", "1", "Z"},
      {&REDM, "[abc]", "2", "22616", "Z"},
      {&REDN, "[abc]", "0", "1", "Z"},
      {&REDL, "[abc]", "18446744073709551616", "100", "[dbc]"}, // offset 2^64 is 0
      {&REML, "\"", "0", "1", "Z"},
      {&REMO, "\"a", "0", "1", "Z"},
      {&REMM, "\"abc", "2", "22616", "Z"},
      {&REMM, "\"abc", "1", "22616", "\"aXX"},
      {&REML, "\"abc", "0", "91", "\"[bc"}, // byte texts have no brackets to keep
      // A bracket text stays balanced: every '[' closed by a later ']'.
      {&REDL, "[qe]", "0", "91", "Z"},
      {&REDL, "[qe]", "1", "93", "Z"},
      {&REDL, "[[x]]", "0", "97", "Z"},
      {&REDL, "[[x]]", "2", "97", "Z"},
      {&REDM, "[ab]", "0", "23389", "Z"},      // ']' then '['
      {&REDM, "[ab]", "0", "23899", "[[]]"},   // '[' then ']'
      {&REDM, "[[]]", "0", "25185", "[ab]"},   // both brackets replaced
      {&REDL, "[[]]", "0", "91", "[[]]"},      // '[' over '['
      {&REDN, "[a[b]c]", "0", "1717985891", "[cbffc]"}, // "a[b]" becomes "cbff"
      {&REDN, "[a[b]c]", "1", "2054781019", "Z"},       // "[b]c" becomes "[xyz"
  };
  for (const WriteCase &c : writes) {
    Value text = v(c.text);
    Value held = copy_value(text);
    std::string got = run(c.f->h, c.f->name, {text, v(c.offset), v(c.value)});
    EXPECT_EQ(got, c.want) << c.f->name << " " << c.text << " " << c.offset << " " << c.value;
    if (c.want == "Z") {
      EXPECT_EQ(describe(held), c.text) << c.f->name << " " << c.text;
    }
    release_value(held);
  }

  // A lazy concatenation has no bytes of its own to write.
  Value cat = app(v("[a]"), v("[b]"));
  EXPECT_EQ(run(REDL.h, "redl", {copy_value(cat), v("0"), v("100")}), "Z");
  EXPECT_EQ(describe(cat), "cat[a[b]]");
  release_value(cat);
}

TEST(BytesUnshared, CountsAlongTheSpine) {
  Value x = make_atom_value("x"), y = make_atom_value("y");
  Value c = make_application(make_application(make_atom_value("f"), x), y);
  EXPECT_TRUE(argument_is_unshared(c, 2, 1));
  EXPECT_TRUE(argument_is_unshared(c, 2, 2));
  retain_node(x);
  EXPECT_FALSE(argument_is_unshared(c, 2, 1));
  EXPECT_TRUE(argument_is_unshared(c, 2, 2));
  release_node(x);
  retain_node(app_fun(c));
  EXPECT_FALSE(argument_is_unshared(c, 2, 1));
  EXPECT_TRUE(argument_is_unshared(c, 2, 2));
  release_node(app_fun(c));
  retain_node(c);
  EXPECT_FALSE(argument_is_unshared(c, 2, 2));
  release_node(c);
  release_value(c);
}
