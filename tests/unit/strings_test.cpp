// strings_test.cpp - the memory, string and character class bindings,
// called through the registry as the machine calls them: the kinds each
// argument position accepts and refuses in argument order, the results of
// the C functions, and the refused null addresses, wrapping ranges and
// overflowing sizes.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/registry.h"
#include "runtime/node.h"
#include "builtin_call.h"

namespace {

// ------------------------------------------------------------ helpers

int64_t as_int(const void *p) { return (int64_t)(uintptr_t)p; }

// Takes over v: the failure message is given a copy, and v itself is released once the number has
// been read. A real is recognised by the space that begins its atom's text. Anything else records
// a failure and gives NAN without calling real_value_of, and as NAN compares unequal to every
// number, an equality check on the answer fails too.
double real_of(Value v) {
  bool real = is_atom(v) && atom_chars(v)[0] == ' ';
  EXPECT_TRUE(real) << text_of(copy_value(v));
  double d = real ? real_value_of(v) : NAN;
  release_value(v);
  return d;
}

// Looks the name up in the same registry that the calls go through, so two names can be compared
// by handler. An unregistered name gives nullptr.
BuiltinHandler handler_of(const char *name) {
  BuiltinRegistryEntry *e = registry_find(make_bytes(name));
  return e ? e->second.handler : nullptr;
}

// ------------------------------------------------------------ kinds

// A scratch area every binding of the kind table may safely work on: a
// string, a destination with room, a save cell and an end cell. Reset
// before each call, so that a refused call shows as an untouched area.
struct Scratch {
  // Source text for the memory and token rows; it holds both separators, ',' and ';', that the
  // strtok rows split at.
  char text[16];
  // Destination for the writing rows. It starts as a terminated "xy", so that strcat and strncat
  // find an end to append at, and even after that the longest append in the table fits easily.
  char room[64];
  // Position cell for strtok_r.
  char *save;
  // End cell for strtod, strtol and strtoul.
  char *end;
};
// One static object, because the rows of binding_cases capture addresses inside it and are called
// long after that function has returned. The position strtok keeps between calls also points in
// here, and stays valid when a later row replaces the text by a null address.
Scratch scratch;

// Writes every byte of the area, the tails of the two arrays included, so that two resets give
// identical bytes and a plain memcmp over the whole struct shows any write.
void reset_scratch() {
  memset(&scratch, 0x5A, sizeof scratch);
  strcpy(scratch.text, "a,b;c");
  strcpy(scratch.room, "xy");
  scratch.save = nullptr;
  scratch.end = nullptr;
}

// An argument position: 'i' takes integers only, 't' a text (a post, a
// bracket text or an integer address).
struct Position {
  // Selects the lists of refused_by and also_accepted_by that are tried at this position.
  char kind;
  // Makes a fresh value at each use instead of holding one, since a row is called many times and
  // an argument is handed over with the call.
  std::function<Value()> good;
};

// One binding with arguments that succeed. The tests take a row and replace one position at a
// time, so each row has to be harmless to call repeatedly and with any one integer read as 0.
struct BindingCase {
  const char *name;
  std::vector<Position> positions;
  bool frees_result; // the answer is a block of the heap
};

// An integer position. The number is captured and becomes a hint only when the call is made up.
Position integer(int64_t n) {
  return {'i', [n] { return hint(n); }};
}
// Also of kind 'i': destinations, memory ranges and cells are given as integers, and a post or
// bracket text is refused there. Compare strcpy, whose first position is at() and whose second is
// text().
Position at(void *p) {
  return {'i', [p] { return address(p); }};
}
// Captures only the pointer, so s must outlive the table; the rows pass string literals.
Position text(const char *s) {
  return {'t', [s] { return post_of(s); }};
}

// Builds the table for both kind tests. free and realloc get the address 0, so no row needs a live
// block prepared beforehand. Counts stay inside the scratch arrays: strncpy with 8 copies the 5
// characters of "a,b;c" and fills up with 3 NULs in room.
std::vector<BindingCase> binding_cases() {
  char *t = scratch.text;
  char *room = scratch.room;
  void *save = &scratch.save;
  void *end = &scratch.end;
  // Rows marked true answer a new heap block, which drop_result must free; the others answer a
  // number, a truth value or an address the caller does not own.
  return {
      {"malloc", {integer(16)}, true},
      {"calloc", {integer(2), integer(8)}, true},
      {"realloc", {integer(0), integer(16)}, true},
      {"free", {integer(0)}, false},
      {"memchr", {at(t), integer('b'), integer(5)}, false},
      {"memcmp", {at(t), at(room), integer(2)}, false},
      {"memcpy", {at(room), at(t), integer(3)}, false},
      {"memmove", {at(room), at(t), integer(3)}, false},
      {"memset", {at(room), integer('q'), integer(4)}, false},
      {"bzero", {at(room), integer(4)}, false},
      {"strlen", {text("abc")}, false},
      {"strnlen", {text("abc"), integer(2)}, false},
      {"strcmp", {text("a"), text("b")}, false},
      {"strncmp", {text("ab"), text("ac"), integer(1)}, false},
      {"strcasecmp", {text("A"), text("a")}, false},
      {"strncasecmp", {text("Ab"), text("aC"), integer(2)}, false},
      {"strchr", {text("abc"), integer('b')}, false},
      {"strrchr", {text("abcb"), integer('b')}, false},
      {"strstr", {text("abc"), text("bc")}, false},
      {"strpbrk", {text("abc"), text("cb")}, false},
      {"strspn", {text("aab"), text("a")}, false},
      {"strcpy", {at(room), text("pq")}, false},
      {"strcat", {at(room), text("pq")}, false},
      {"strncpy", {at(room), at(t), integer(8)}, false},
      {"strncat", {at(room), text("pqr"), integer(2)}, false},
      {"strdup", {text("abc")}, true},
      {"strtok", {at(t), text(",;")}, false},
      {"strtok_r", {at(t), text(",;"), at(save)}, false},
      {"strerror", {integer(2)}, false},
      {"isalnum", {integer('a')}, false},
      {"isalpha", {integer('a')}, false},
      {"isblank", {integer(' ')}, false},
      {"isdigit", {integer('1')}, false},
      {"isgraph", {integer('!')}, false},
      {"islower", {integer('a')}, false},
      {"isprint", {integer(' ')}, false},
      {"ispunct", {integer('!')}, false},
      {"isspace", {integer('\n')}, false},
      {"isupper", {integer('A')}, false},
      {"isascii", {integer(127)}, false},
      {"toascii", {integer(200)}, false},
      {"tolower", {integer('A')}, false},
      {"toupper", {integer('a')}, false},
      {"atof", {text("1.5")}, false},
      {"atoi", {text("42")}, false},
      {"atol", {text("42")}, false},
      {"strtod", {text("2.5"), at(end)}, false},
      {"strtol", {text("ff"), at(end), integer(16)}, false},
      {"strtoul", {text("ff"), at(end), integer(16)}, false},
  };
}

// Values that each kind refuses, and the other forms it accepts.
std::vector<std::function<Value()>> refused_by(char kind) {
  std::vector<std::function<Value()>> v = {
      [] { return make_real(1.0); }, [] { return text_atom("00"); }, // a numb
      [] { return cray_value(); },   [] { return text_atom("I"); },
      [] { return text_atom("H"); },
  };
  // An integer position does not parse texts: a post or bracket text holding the digit 1 is
  // refused like any other text.
  if (kind == 'i') {
    v.push_back([] { return post_of("1"); });
    v.push_back([] { return zits_of("1"); });
  } else {
    v.push_back([] { return text_atom("K"); }); // K is an integer, not a text
  }
  // The list holds makers, not values, so that each refused call gets a value of its own.
  return v;
}

// K at an integer position reads as 0, so in an address position it is the null address and in a
// count position an empty count. Such a call may well fail, but it gets as far as the function's
// own error result and does not answer Z.
std::vector<std::function<Value()>> also_accepted_by(char kind) {
  // Static, because the address made from it is used after this function has returned.
  static const char here[] = "ab";
  if (kind == 'i') return {[] { return text_atom("K"); }};
  return {[] { return zits_of("ab"); }, [] { return address(here); },
          [] { return post_of(""); }};
}

// Calls c with the good arguments, argument k replaced by make(); answers
// the result (consumed by the caller).
Value call_with(const BindingCase &c, int k, const std::function<Value()> &make) {
  // Resetting here gives each call the same starting bytes, whatever strtok, strcat or another row
  // wrote before.
  reset_scratch();
  std::vector<Value> args;
  // With k = -1 no position matches, so all arguments are the good ones and make is not invoked;
  // callers may then pass nullptr for it.
  for (int i = 0; i < (int)c.positions.size(); i++)
    args.push_back(i == k ? make() : c.positions[i].good());
  return call(c.name, args);
}

// Frees the block first and the value second, since the address is read out of the value. The
// is_hint_of check keeps an answer that is no integer, such as Z, from being read as an address.
void drop_result(const BindingCase &c, Value r) {
  if (c.frees_result && is_hint_of(r)) free((void *)(uintptr_t)read_hint_of(r));
  release_value(r);
}

// Z is the answer to an argument of the wrong kind, so anything else counts as accepted here,
// error results included: memcmp with K as its left address answers 2147483647, which passes. The
// results proper are checked by the later tests.
TEST(StringBindingKinds, GoodArgumentsAndTheOtherAcceptedFormsAreCalled) {
  for (const BindingCase &c : binding_cases()) {
    Value good = call_with(c, -1, nullptr);
    EXPECT_NE(text_of(copy_value(good)), "Z") << c.name;
    drop_result(c, good);
    // One position varies while the others keep their good values, so a failure names the position
    // that caused it.
    for (int k = 0; k < (int)c.positions.size(); k++) {
      for (auto &make : also_accepted_by(c.positions[k].kind)) {
        Value r = call_with(c, k, make);
        EXPECT_NE(text_of(copy_value(r)), "Z") << c.name << " argument " << k + 1;
        drop_result(c, r);
      }
    }
  }
}

// The good call comes first to show that the row can succeed; a Z afterwards is then due to the
// replaced argument alone.
TEST(StringBindingKinds, TheFirstRefusedArgumentAnswersZAndCallsNothing) {
  for (const BindingCase &c : binding_cases()) {
    Value good = call_with(c, -1, nullptr);
    EXPECT_NE(text_of(copy_value(good)), "Z") << c.name;
    drop_result(c, good);
    int n = (int)c.positions.size();
    for (int k = 0; k < n; k++) {
      for (auto &make : refused_by(c.positions[k].kind)) {
        // Snapshot of the freshly reset area. call_with resets it again to the same bytes before
        // calling, so any difference found afterwards was written by the refused call.
        Scratch before;
        reset_scratch();
        before = scratch;
        // A marker that none of the error results in these tests uses. If the C function ran and
        // failed, or the binding reported an error of its own, errno would no longer hold it.
        errno = 12345;
        EXPECT_TRUE(is_z(call_with(c, k, make))) << c.name << " argument " << k + 1;
        EXPECT_EQ(errno, 12345) << c.name << " argument " << k + 1;
        EXPECT_EQ(memcmp(&before, &scratch, sizeof scratch), 0) << c.name << " argument " << k + 1;
      }
    }
    // Every argument refused: the first decides, the others are not looked at.
    if (n > 1) {
      // A row with one argument has nothing more to show here, hence the test on n.
      reset_scratch();
      std::vector<Value> args;
      for (int i = 0; i < n; i++) args.push_back(make_real(0.5));
      EXPECT_TRUE(is_z(call(c.name, args))) << c.name;
    }
  }
}

// The shared handlers explain two results below: memcpy must cope with overlapping ranges just as
// memmove does, and atoi and atol clamp to the same 32-bit range. The last line shows that
// different functions do give different handlers.
TEST(StringBindingKinds, SharedHandlers) {
  EXPECT_EQ(handler_of("atoi"), handler_of("atol"));
  EXPECT_EQ(handler_of("memcpy"), handler_of("memmove"));
  EXPECT_NE(handler_of("memcpy"), handler_of("memset"));
}

// ------------------------------------------------------------ memory

TEST(MemoryBindings, BlocksAreAllocatedResizedAndFreed) {
  int64_t a = int_of(call("malloc", {hint(8)}));
  ASSERT_NE(a, 0);
  // Seven digits and the NUL fill the 8 bytes exactly.
  memcpy((void *)(uintptr_t)a, "1234567", 8);
  // Growing may move the block, so from here on only b is used and only b is freed.
  int64_t b = int_of(call("realloc", {hint(a), hint(4096)}));
  ASSERT_NE(b, 0);
  EXPECT_STREQ((const char *)(uintptr_t)b, "1234567");
  EXPECT_EQ(text_of(call("free", {hint(b)})), "I");

  int64_t z = int_of(call("calloc", {hint(3), hint(5)}));
  ASSERT_NE(z, 0);
  const unsigned char *zp = (const unsigned char *)(uintptr_t)z;
  // 3 * 5 = 15 bytes, each of which must be zero.
  for (int i = 0; i < 15; i++) EXPECT_EQ(zp[i], 0) << i;
  EXPECT_EQ(text_of(call("free", {hint(z)})), "I");
  EXPECT_EQ(text_of(call("free", {hint(0)})), "I");
  EXPECT_EQ(text_of(call("free", {text_atom("K")})), "I"); // K reads as 0
  // A text or real is refused by kind before any address is formed from it, so nothing is freed,
  // not even for the real 0.0.
  EXPECT_TRUE(is_z(call("free", {post_of("x")})));
  EXPECT_TRUE(is_z(call("free", {zits_of("x")})));
  EXPECT_TRUE(is_z(call("free", {make_real(0.0)})));
}

// Two failures are told apart by errno. ENOMEM is a size that is representable but too large: -1
// is taken as 2^64 - 1. EINVAL is a calloc product that does not fit in 64 bits: 2^32 * 2^32 =
// 2^64 would wrap to 0 and look like a tiny request.
TEST(MemoryBindings, RequestsTheHeapCannotServeAnswerZero) {
  struct Case {
    const char *name;
    std::vector<Value> args;
    int err;
  };
  std::vector<Case> cases;
  cases.push_back({"malloc", {hint(-1)}, ENOMEM});
  cases.push_back({"malloc", {text_atom("9223372036854775808")}, ENOMEM}); // 2^63
  cases.push_back({"calloc", {text_atom("4294967296"), text_atom("4294967296")}, EINVAL});
  // (2^64 - 1) * 2 overflows, whereas 1 * (2^64 - 1) in the next row does not and therefore
  // reaches the allocator's own limit.
  cases.push_back({"calloc", {hint(-1), hint(2)}, EINVAL});
  cases.push_back({"calloc", {hint(1), hint(-1)}, ENOMEM});
  // With the address 0 realloc allocates anew, so no block has to be kept for this row.
  cases.push_back({"realloc", {hint(0), hint(-8)}, ENOMEM});
  for (Case &c : cases) {
    // Cleared before each call, because a successful call need not reset errno and a code left by
    // the previous row could pass for this one's.
    errno = 0;
    EXPECT_EQ(int_of(call(c.name, c.args)), 0) << c.name;
    EXPECT_EQ(errno, c.err) << c.name;
  }
  // A refused realloc leaves the block in place.
  int64_t a = int_of(call("malloc", {hint(4)}));
  ASSERT_NE(a, 0);
  memcpy((void *)(uintptr_t)a, "abc", 4);
  // After the refusal the old address is still the owner's: its contents are intact and it must
  // still be freed.
  EXPECT_EQ(int_of(call("realloc", {hint(a), hint(-1)})), 0);
  EXPECT_STREQ((const char *)(uintptr_t)a, "abc");
  EXPECT_EQ(text_of(call("free", {hint(a)})), "I");
}

TEST(MemoryBindings, MemchrFindsTheLowByteWithinTheCount) {
  char block[] = "xxAyyA";
  struct Case {
    // The byte is reduced to its low 8 bits: 321 = 256 + 65 and -191 = -256 + 65 both look for
    // 'A'. The count is a strict limit, so 'A' at offset 2 is missed with count 2, and count 7
    // takes in the closing NUL at offset 6.
    int64_t byte, count, offset; // offset -1: not found
  } cases[] = {
      {'A', 6, 2}, {321, 6, 2}, {-191, 6, 2}, {'A', 2, -1},
      {'y', 6, 3}, {0, 7, 6},   {'A', 0, -1}, {'q', 6, -1},
  };
  for (const Case &c : cases) {
    int64_t r = int_of(call("memchr", {address(block), hint(c.byte), hint(c.count)}));
    EXPECT_EQ(r, c.offset < 0 ? 0 : as_int(block) + c.offset) << c.byte << " " << c.count;
  }
}

// Bytes are compared as unsigned: 0x80 is greater than 0x7F, where signed characters would give
// the opposite order. A NUL does not end the comparison, so "a\0b" and "a\0c" differ at the third
// byte, and a count of 0 makes any two blocks equal.
TEST(MemoryBindings, MemcmpAnswersTheSignOfTheFirstDifference) {
  struct Case {
    const char *left, *right;
    int64_t count, result;
  } cases[] = {
      {"ab\x80", "ab\x7f", 3, 1}, {"ab\x7f", "ab\x80", 3, -1}, {"abc", "abd", 2, 0},
      {"abc", "abd", 3, -1},      {"a\0b", "a\0c", 3, -1},     {"zzz", "aaa", 0, 0},
      {"b", "a", 1, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(int_of(call("memcmp", {address(c.left), address(c.right), hint(c.count)})),
              c.result)
        << c.left << " " << c.right << " " << c.count;
}

TEST(MemoryBindings, MemcpyAndMemmoveCopyOverlappingRanges) {
  for (const char *name : {"memcpy", "memmove"}) {
    // Copies "abcde" two places up over itself. A plain loop from the front would read bytes it
    // had already overwritten and leave "abababah".
    char up[] = "abcdefgh";
    EXPECT_EQ(int_of(call(name, {address(up + 2), address(up), hint(5)})), as_int(up + 2));
    EXPECT_STREQ(up, "ababcdeh") << name;
    // The overlap in the other direction: "cdefg" moves to the front and the last three bytes,
    // "fgh", stay as they were. A loop from the back would fail here.
    char down[] = "abcdefgh";
    EXPECT_EQ(int_of(call(name, {address(down), address(down + 2), hint(5)})), as_int(down));
    EXPECT_STREQ(down, "cdefgfgh") << name;
    char apart[4] = "xyz";
    EXPECT_EQ(int_of(call(name, {address(apart), address("pq"), hint(0)})), as_int(apart));
    EXPECT_STREQ(apart, "xyz") << name;
  }
}

TEST(MemoryBindings, MemsetAndBzeroFill) {
  char block[8] = "abcdefg";
  // 321 = 256 + 65 fills with 'A'; likewise -2 below fills with its low byte, 0xFE.
  EXPECT_EQ(int_of(call("memset", {address(block), hint(321), hint(3)})), as_int(block));
  EXPECT_STREQ(block, "AAAdefg");
  EXPECT_EQ(int_of(call("memset", {address(block + 1), hint(-2), hint(1)})), as_int(block + 1));
  EXPECT_EQ((unsigned char)block[1], 0xFE);
  EXPECT_EQ(int_of(call("memset", {address(block), hint('z'), hint(0)})), as_int(block));
  EXPECT_EQ(block[0], 'A');

  EXPECT_EQ(text_of(call("bzero", {address(block), hint(0)})), "I");
  EXPECT_EQ(block[0], 'A');
  // Unlike memset with the same count, bzero answers a negative count with Z, as if the kind were
  // wrong.
  EXPECT_TRUE(is_z(call("bzero", {address(block), hint(-1)})));
  EXPECT_EQ(block[0], 'A');
  EXPECT_EQ(text_of(call("bzero", {address(block + 3), hint(2)})), "I");
  // Offsets 3 and 4 are now zero and their neighbours kept. The literal is split after \xFE
  // because the following A would otherwise be read as another hex digit.
  EXPECT_EQ(memcmp(block, "A\xFE" "A\0\0fg", 8), 0);
  // K counts as 0: nothing is written.
  EXPECT_EQ(text_of(call("bzero", {address(block), text_atom("K")})), "I");
  EXPECT_EQ(block[0], 'A');
}

// A null address for a non-empty range and a range that wraps past the end
// of the address space are refused with EINVAL; an empty range is not. (An
// address near the end of the address space is one no object can have:
// bindings_test.cpp.)
TEST(MemoryBindings, NullAndWrappingRangesAreRefused) {
  char block[4] = "abc";
  struct Case {
    const char *name;
    std::vector<Value> args;
    const char *result;
  };
  std::vector<Case> cases;
  cases.push_back({"memchr", {hint(0), hint('a'), hint(3)}, "0"});
  cases.push_back({"memchr", {address(block), hint('a'), hint(-1)}, "0"});
  cases.push_back({"memcmp", {hint(0), address(block), hint(3)}, "2147483647"});
  cases.push_back({"memcmp", {address(block), hint(0), hint(3)}, "2147483647"});
  cases.push_back({"memcmp", {address(block), address(block), hint(-1)}, "2147483647"});
  cases.push_back({"memcpy", {hint(0), address(block), hint(3)}, "0"});
  cases.push_back({"memmove", {address(block), hint(0), hint(3)}, "0"});
  cases.push_back({"memcpy", {address(block), address(block), hint(-1)}, "0"});
  cases.push_back({"memset", {hint(0), hint('x'), hint(3)}, "0"});
  cases.push_back({"memset", {address(block), hint('x'), hint(-1)}, "0"});
  cases.push_back({"bzero", {hint(0), hint(3)}, "I"});
  for (Case &c : cases) {
    errno = 0;
    EXPECT_EQ(text_of(call(c.name, c.args)), c.result) << c.name;
    EXPECT_EQ(errno, EINVAL) << c.name;
  }
  // block was source or destination in most rows; it must come through unchanged, since the range
  // is checked before any byte is written.
  EXPECT_STREQ(block, "abc");
  // Empty ranges: nothing is read or written, nothing is refused.
  errno = 0;
  EXPECT_EQ(int_of(call("memcpy", {hint(0), hint(0), hint(0)})), 0);
  EXPECT_EQ(int_of(call("memcmp", {hint(0), hint(0), hint(0)})), 0);
  EXPECT_EQ(int_of(call("memchr", {hint(0), hint(0), hint(0)})), 0);
  EXPECT_EQ(text_of(call("bzero", {hint(0), hint(0)})), "I");
  EXPECT_EQ(errno, 0);
}

// ------------------------------------------------------------ strings

TEST(StringBindings, LengthsSeeTheTextThatCSees) {
  // Static, so that the lambda in the table can name it without a capture.
  static const char raw[] = "hello";
  struct Case {
    const char *label;
    const char *name;
    std::function<std::vector<Value>()> args;
    // Lengths count the characters C would read. A bracket text includes its brackets, so "[ab]"
    // is 4 and the application of two of them, "[ab][c]", is 4 + 3 = 7. A post made with an
    // explicit length of 3 still ends at its inner NUL, giving 1.
    int64_t result;
  } cases[] = {
      {"zits keeps its brackets", "strlen", [] { return std::vector<Value>{zits_of("ab")}; }, 4},
      {"post up to its NUL", "strlen", [] { return std::vector<Value>{post_of("a\0b", 3)}; }, 1},
      {"empty post", "strlen", [] { return std::vector<Value>{post_of("")}; }, 0},
      {"address", "strlen", [] { return std::vector<Value>{address(raw)}; }, 5},
      {"concatenated zits", "strlen",
       [] { return std::vector<Value>{make_application(zits_of("ab"), zits_of("c"))}; }, 7},
      {"limit below", "strnlen", [] { return std::vector<Value>{post_of("abcdef"), hint(3)}; }, 3},
      {"limit above", "strnlen", [] { return std::vector<Value>{post_of("abc"), hint(10)}; }, 3},
      {"limit 0", "strnlen", [] { return std::vector<Value>{post_of("abc"), hint(0)}; }, 0},
      {"negative limit is huge", "strnlen",
       [] { return std::vector<Value>{post_of("abc"), hint(-1)}; }, 3},
      {"leading run", "strspn", [] { return std::vector<Value>{post_of("aabxa"), post_of("ba")}; },
       3},
      {"no run", "strspn", [] { return std::vector<Value>{post_of("xab"), post_of("ab")}; }, 0},
  };
  for (auto &c : cases) EXPECT_EQ(int_of(call(c.name, c.args())), c.result) << c.label;
}

TEST(StringBindings, ComparisonsAnswerSignsOrFoldedDifferences) {
  struct Case {
    const char *name, *left, *right;
    // -1 cannot serve as the mark, since it is itself tested as a count, where it means a limit
    // beyond the end of both texts.
    int64_t count; // -2: the binding takes no count
    // strcmp and strncmp answer only -1, 0 or 1: "z" against "a" is 1, not 25. The case-blind pair
    // answers the difference of the bytes after folding to lower case: "_" against "A" is 95 - 97
    // = -2, and "abc" against "ab" is 'c' - 0 = 99. '[' and '{' differ by 32 as letters of two
    // cases do, but must not be folded.
    int64_t result;
  } cases[] = {
      {"strcmp", "b", "a", -2, 1},
      {"strcmp", "a", "b", -2, -1},
      {"strcmp", "a", "a", -2, 0},
      {"strcmp", "\x80", "z", -2, 1},
      {"strcmp", "ab", "abc", -2, -1},
      {"strcmp", "z", "a", -2, 1},
      {"strncmp", "abc", "abd", 2, 0},
      {"strncmp", "abc", "abd", 3, -1},
      {"strncmp", "x", "y", 0, 0},
      {"strncmp", "ab", "ab", 100, 0},
      {"strncmp", "ab", "ab", -1, 0},
      {"strcasecmp", "_", "A", -2, -2},
      {"strcasecmp", "Hello", "hELLO", -2, 0},
      {"strcasecmp", "a", "C", -2, -2},
      {"strcasecmp", "abc", "ab", -2, 'c'},
      {"strcasecmp", "\xC4", "\xE4", -2, 0xC4 - 0xE4}, // no case beyond ASCII
      {"strncasecmp", "ABx", "aby", 2, 0},
      {"strncasecmp", "ABx", "aby", 3, 'x' - 'y'},
      {"strncasecmp", "[", "{", 1, '[' - '{'},
      {"strncasecmp", "a", "b", 0, 0},
  };
  for (const Case &c : cases) {
    std::vector<Value> args = {post_of(c.left), post_of(c.right)};
    if (c.count != -2) args.push_back(hint(c.count));
    EXPECT_EQ(int_of(call(c.name, args)), c.result)
        << c.name << " " << c.left << " " << c.right << " " << c.count;
  }
  // Bracket texts are compared with their brackets.
  EXPECT_EQ(int_of(call("strcmp", {zits_of("a"), post_of("[a]")})), 0);
}

TEST(StringBindings, SearchesAnswerAddressesIntoTheText) {
  // s is held for the whole loop and each call gets a copy. The expected results are addresses
  // within the bytes at p, so a copy has to refer to the same text, and s may be released only
  // after the last comparison.
  Value s = post_of("abcabc");
  const char *p = (const char *)(uintptr_t)value_to_address_of(s);
  struct Case {
    const char *name;
    std::function<Value()> second;
    // Searches for a character use its low byte, so 256 + 'b' finds 'b' and -256 + 'a' finds the
    // last 'a' at 3. Character 0 finds the terminator at offset 6, and an empty text is found at
    // once, at 0.
    int64_t offset; // -1: 0 answered
  } cases[] = {
      {"strchr", [] { return hint('b'); }, 1},
      {"strchr", [] { return hint(256 + 'b'); }, 1},
      {"strchr", [] { return hint(0); }, 6},
      {"strchr", [] { return hint('q'); }, -1},
      {"strrchr", [] { return hint('b'); }, 4},
      {"strrchr", [] { return hint(0); }, 6},
      {"strrchr", [] { return hint(-256 + 'a'); }, 3},
      {"strstr", [] { return post_of("ca"); }, 2},
      {"strstr", [] { return post_of(""); }, 0},
      {"strstr", [] { return post_of("cb"); }, -1},
      {"strpbrk", [] { return post_of("xc"); }, 2},
      {"strpbrk", [] { return post_of("xy"); }, -1},
  };
  for (auto &c : cases)
    EXPECT_EQ(int_of(call(c.name, {copy_value(s), c.second()})),
              c.offset < 0 ? 0 : as_int(p + c.offset))
        << c.name << " " << c.offset;
  // 321 = 256 + 65 looks for 'A'.
  Value u = zits_of("xA");
  const char *q = (const char *)(uintptr_t)value_to_address_of(u);
  EXPECT_EQ(int_of(call("strchr", {copy_value(u), hint(321)})), as_int(q + 2));
  EXPECT_EQ(int_of(call("strchr", {copy_value(u), hint(']')})), as_int(q + 3));
  release_value(u);
  release_value(s);
}

TEST(StringBindings, CopyAndAppend) {
  char room[16];
  // The filler makes every byte visible that a call writes or leaves alone, terminators included.
  memset(room, 'x', sizeof room);
  EXPECT_EQ(int_of(call("strcpy", {address(room), post_of("abc")})), as_int(room));
  EXPECT_STREQ(room, "abc");
  EXPECT_EQ(int_of(call("strcat", {address(room), zits_of("d")})), as_int(room));
  EXPECT_STREQ(room, "abc[d]");
  // Writing starts one place in, so the 'a' at the front survives and the answer is the address
  // given, not the start of the array.
  EXPECT_EQ(int_of(call("strcpy", {address(room + 1), address("QR")})), as_int(room + 1));
  EXPECT_STREQ(room, "aQR");

  // strncpy fills a short source up with NULs and writes none after a long one.
  memset(room, 'x', sizeof room);
  EXPECT_EQ(int_of(call("strncpy", {address(room), address("ab"), hint(5)})), as_int(room));
  // Two characters and three NULs make up the count of 5; the 'x' at offset 5 shows that padding
  // stops there.
  EXPECT_EQ(memcmp(room, "ab\0\0\0x", 6), 0);
  memset(room, 'x', sizeof room);
  EXPECT_EQ(int_of(call("strncpy", {address(room), address("abcdef"), hint(3)})), as_int(room));
  EXPECT_EQ(memcmp(room, "abcx", 4), 0);
  // With a count of 0 the null source is never read, so it is not refused; the same holds for
  // strncat below.
  EXPECT_EQ(int_of(call("strncpy", {address(room), hint(0), hint(0)})), as_int(room));

  // strncat appends at most count bytes and then one NUL.
  strcpy(room, "ab");
  memset(room + 3, 'x', sizeof room - 3);
  EXPECT_EQ(int_of(call("strncat", {address(room), post_of("cdef"), hint(2)})), as_int(room));
  // "cd" lands at offsets 2 and 3 and the NUL at 4, one byte more than the count. A destination
  // therefore needs room for its text, the count and one.
  EXPECT_EQ(memcmp(room, "abcd\0x", 6), 0);
  EXPECT_EQ(int_of(call("strncat", {address(room), post_of("ef"), hint(9)})), as_int(room));
  EXPECT_STREQ(room, "abcdef");
  EXPECT_EQ(int_of(call("strncat", {address(room), hint(0), hint(0)})), as_int(room));
  EXPECT_STREQ(room, "abcdef");
}

// The copy is a heap block of its own that the program must free, as done at the end of each
// round. A bracket text is copied with its brackets, and a post of five bytes with a NUL at offset
// 2 gives just "ab".
TEST(StringBindings, StrdupCopiesUpToTheFirstNul) {
  struct Case {
    std::function<Value()> make;
    const char *copy;
  } cases[] = {
      {[] { return post_of("ab\0cd", 5); }, "ab"},
      {[] { return post_of(""); }, ""},
      {[] { return zits_of("x"); }, "[x]"},
      {[] { return address("raw"); }, "raw"},
  };
  for (auto &c : cases) {
    int64_t a = int_of(call("strdup", {c.make()}));
    ASSERT_NE(a, 0);
    EXPECT_STREQ((const char *)(uintptr_t)a, c.copy);
    EXPECT_EQ(text_of(call("free", {hint(a)})), "I");
  }
}

TEST(StringBindings, TokensSplitInPlace) {
  // Leading separators are skipped and runs of them give no empty tokens, so three tokens come out
  // of this line.
  char line[] = ",,ab,c;;d,";
  std::vector<std::string> tokens;
  int64_t r = int_of(call("strtok", {address(line), post_of(",;")}));
  while (r != 0) {
    tokens.push_back((const char *)(uintptr_t)r);
    // A text address of 0 goes on from the position kept by the previous call.
    r = int_of(call("strtok", {hint(0), post_of(",;")}));
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"ab", "c", "d"}));
  // Only the separator that ends a token is overwritten: offsets 4, 6 and 9 become NUL, while the
  // two leading commas and the second ';' at offset 7 stay.
  EXPECT_EQ(memcmp(line, ",,ab\0c\0;d\0", 11), 0);
  // After the end, 0 again.
  EXPECT_EQ(int_of(call("strtok", {text_atom("K"), post_of(",")})), 0);

  // strtok_r keeps its position in the program's cell.
  char other[] = "x y";
  char *cell = nullptr;
  int64_t a = int_of(call("strtok_r", {address(other), post_of(" "), address(&cell)}));
  EXPECT_EQ(a, as_int(other));
  // The cell points just past the NUL that replaced the space, where the next call with a null
  // text resumes.
  EXPECT_EQ(cell, other + 2);
  int64_t b = int_of(call("strtok_r", {hint(0), post_of(" "), address(&cell)}));
  EXPECT_EQ(b, as_int(other + 2));
  EXPECT_EQ(int_of(call("strtok_r", {hint(0), post_of(" "), address(&cell)})), 0);
  // A cell at an odd address.
  char unaligned[9 + 8] = {};
  char word[] = "p q";
  EXPECT_EQ(int_of(call("strtok_r", {address(word), post_of(" "), address(unaligned + 1)})),
            as_int(word));
  // Read back with memcpy, since a pointer stored at this offset may not be loaded directly
  // through a char * cell.
  char *kept;
  memcpy(&kept, unaligned + 1, sizeof kept);
  EXPECT_EQ(kept, word + 2);
}

// Each thread has its own strtok position; a thread that never gave a
// string has none to go on from.
TEST(StringBindings, StrtokPositionIsPerThread) {
  char line[] = "a b";
  EXPECT_EQ(int_of(call("strtok", {address(line), post_of(" ")})), as_int(line));
  // Starts at a value the call is not expected to give, so that the 0 checked below must come from
  // the thread.
  int64_t other = -1;
  int other_errno = 0;
  std::thread t([&] {
    errno = 0;
    other = int_of(call("strtok", {hint(0), post_of(" ")}));
    // errno belongs to the thread as well, so it has to be read there and carried out in a
    // variable.
    other_errno = errno;
  });
  t.join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(other_errno, EINVAL);
  // The other thread's failed call has not disturbed this thread's position, which still leads to
  // "b" at offset 2.
  EXPECT_EQ(int_of(call("strtok", {hint(0), post_of(" ")})), as_int(line + 2));
}

TEST(StringBindings, StrerrorTakesTheLow32Bits) {
  // Copied into a string at once, because strerror may reuse its buffer in the calls that follow.
  std::string two = strerror(2);
  int64_t a = int_of(call("strerror", {text_atom("4294967298")})); // 2 + 2^32
  ASSERT_NE(a, 0);
  EXPECT_EQ(std::string((const char *)(uintptr_t)a), two);
  int64_t b = int_of(call("strerror", {hint(EINVAL)}));
  EXPECT_EQ(std::string((const char *)(uintptr_t)b), std::string(strerror(EINVAL)));
}

TEST(StringBindings, NullAddressesGiveTheErrorResult) {
  char room[8] = "ab";
  char *cell = nullptr;
  struct Case {
    const char *name;
    std::vector<Value> args;
    const char *result;
  };
  // Each row has one null address or one wrapping count and must give the function's error result
  // together with EINVAL. The errno is what tells a strlen of nothing from a strlen of an empty
  // text, as both answer 0.
  std::vector<Case> cases;
  cases.push_back({"strlen", {hint(0)}, "0"});
  cases.push_back({"strnlen", {hint(0), hint(4)}, "0"});
  cases.push_back({"strcmp", {hint(0), post_of("a")}, "2147483647"});
  cases.push_back({"strncmp", {post_of("a"), hint(0), hint(1)}, "2147483647"});
  cases.push_back({"strcasecmp", {post_of("a"), hint(0)}, "2147483647"});
  cases.push_back({"strncasecmp", {hint(0), post_of("a"), hint(1)}, "2147483647"});
  cases.push_back({"strchr", {hint(0), hint('a')}, "0"});
  cases.push_back({"strrchr", {hint(0), hint('a')}, "0"});
  cases.push_back({"strstr", {hint(0), post_of("a")}, "0"});
  cases.push_back({"strstr", {post_of("a"), hint(0)}, "0"});
  cases.push_back({"strpbrk", {post_of("a"), hint(0)}, "0"});
  cases.push_back({"strspn", {hint(0), post_of("a")}, "0"});
  cases.push_back({"strcpy", {hint(0), post_of("a")}, "0"});
  cases.push_back({"strcpy", {address(room), hint(0)}, "0"});
  cases.push_back({"strcat", {hint(0), post_of("a")}, "0"});
  cases.push_back({"strcat", {address(room), hint(0)}, "0"});
  cases.push_back({"strncpy", {hint(0), address("a"), hint(2)}, "0"});
  cases.push_back({"strncpy", {address(room), hint(0), hint(2)}, "0"});
  // Taken as unsigned, -4 is 2^64 - 4, so room plus the count passes the end of the address space.
  // The short source does not help: strncpy would fill the whole count.
  cases.push_back({"strncpy", {address(room), address("a"), hint(-4)}, "0"}); // wraps
  cases.push_back({"strncpy", {address(room), address("a"), hint(-1)}, "0"});
  cases.push_back({"strncat", {hint(0), post_of("a"), hint(1)}, "0"});
  cases.push_back({"strncat", {address(room), hint(0), hint(1)}, "0"});
  cases.push_back({"strdup", {hint(0)}, "0"});
  cases.push_back({"strtok", {address(room), hint(0)}, "0"});
  cases.push_back({"strtok_r", {address(room), post_of(" "), hint(0)}, "0"});
  // Both the text and the position in the cell are null, so there is nothing to go on from.
  cases.push_back({"strtok_r", {hint(0), post_of(" "), address(&cell)}, "0"});
  cases.push_back({"strtok_r", {address(room), hint(0), address(&cell)}, "0"});
  for (Case &c : cases) {
    errno = 0;
    EXPECT_EQ(text_of(call(c.name, c.args)), c.result) << c.name;
    EXPECT_EQ(errno, EINVAL) << c.name;
  }
  // Neither the destination nor the cell was written by any of the refused calls.
  EXPECT_STREQ(room, "ab");
  EXPECT_EQ(cell, nullptr);
}

// ------------------------------------------------------------ characters

TEST(CharacterBindings, ClassesHoldOnlyAsciiCharacters) {
  struct Test {
    const char *name;
    // The C function of the same name serves as the reference for the ASCII range.
    int (*host)(int);
  } tests[] = {
      {"isalnum", isalnum}, {"isalpha", isalpha}, {"isblank", isblank}, {"isdigit", isdigit},
      {"isgraph", isgraph}, {"islower", islower}, {"isprint", isprint}, {"ispunct", ispunct},
      {"isspace", isspace}, {"isupper", isupper},
  };
  for (const Test &t : tests) {
    for (int64_t c = -300; c <= 300; c++) {
      // The range test comes first and shields the host function, whose behaviour is undefined for
      // most arguments outside the unsigned char range. Everything beyond 127 is expected to be in
      // no class, whatever the host's locale says. K is the answer for true and H for false.
      bool expected = c >= 0 && c <= 127 && t.host((int)c) != 0;
      EXPECT_EQ(text_of(call(t.name, {hint(c)})), expected ? "K" : "H") << t.name << " " << c;
    }
    // The low 32 bits decide: 2^32 + c is c; far values belong to no class.
    for (int64_t c : {(int64_t)'a', (int64_t)' ', (int64_t)'!', (int64_t)'5'}) {
      bool expected = t.host((int)c) != 0;
      EXPECT_EQ(text_of(call(t.name, {hint(c + 4294967296LL)})), expected ? "K" : "H")
          << t.name << " " << c;
    }
    for (int64_t c : {(int64_t)100000, (int64_t)INT32_MIN, (int64_t)INT32_MAX, (int64_t)-129})
      EXPECT_EQ(text_of(call(t.name, {hint(c)})), "H") << t.name << " " << c;
  }
  // Fixed answers that do not depend on the host. 193 is 128 + 65: the high bit must not be
  // dropped, or it would pass for 'A'. The rows for 9, 10, 32 and 127 mark the edges between
  // blank, space, printing and control characters.
  struct Case {
    const char *name;
    int64_t c;
    const char *result;
  } cases[] = {
      {"isalpha", 65, "K"}, {"isalpha", 65 + 4294967296LL, "K"}, {"isalpha", 193, "H"},
      {"isalpha", -1, "H"}, {"isblank", 9, "K"},  {"isblank", 32, "K"},
      {"isblank", 10, "H"}, {"isspace", 10, "K"}, {"isdigit", '0', "K"},
      {"isupper", 'a', "H"}, {"islower", 'a', "K"}, {"ispunct", '_', "K"},
      {"isgraph", ' ', "H"}, {"isprint", ' ', "K"}, {"isprint", 127, "H"},
      {"isalnum", 'Z', "K"}, {"isalpha", 0, "H"},
  };
  for (const Case &c : cases) EXPECT_EQ(text_of(call(c.name, {hint(c.c)})), c.result) << c.name << " " << c.c;
  EXPECT_EQ(text_of(call("isdigit", {text_atom("K")})), "H"); // K is the character 0
}

TEST(CharacterBindings, AsciiTestsAndCaseMappings) {
  // toascii keeps the low 7 bits: 200 - 128 = 72, and -1 becomes 127. The case mappings change
  // letters only, which the neighbours 64, 91 and 123 check; 196, 228 and 100000 come back as they
  // are. Minus one is written "01", and 4294967295 gives it too, because its low 32 bits are those
  // of -1.
  struct Case {
    const char *name;
    int64_t c;
    const char *result;
  } cases[] = {
      {"isascii", 127, "K"},        {"isascii", 128, "H"},          {"isascii", -1, "H"},
      {"isascii", 0, "K"},          {"isascii", 4294967296LL + 5, "K"},
      {"toascii", 200, "72"},       {"toascii", -1, "127"},         {"toascii", 65, "65"},
      {"toascii", 4294967296LL + 193, "65"},
      {"tolower", 65, "97"},        {"tolower", 90, "122"},         {"tolower", 91, "91"},
      {"tolower", 64, "64"},        {"tolower", 97, "97"},          {"tolower", 200, "200"},
      {"tolower", -1, "01"},        {"tolower", 65 + 4294967296LL, "97"},
      {"tolower", 196, "196"},      {"tolower", 100000, "100000"},
      {"toupper", 97, "65"},        {"toupper", 122, "90"},         {"toupper", 123, "123"},
      {"toupper", 65, "65"},        {"toupper", 228, "228"},        {"toupper", -1, "01"},
      {"toupper", 4294967295LL, "01"},
  };
  for (const Case &c : cases) EXPECT_EQ(text_of(call(c.name, {hint(c.c)})), c.result) << c.name << " " << c.c;
}

// ------------------------------------------------------------ numbers

TEST(NumberParsingBindings, AtoiAndAtolClampTo32Bits) {
  struct Case {
    const char *text;
    int64_t result;
    // Set when the number was clamped and ERANGE is expected. The limits themselves, 2147483647
    // and -2147483648, are in range; one more, 2147483648, is clamped. A text without digits gives
    // 0 with errno untouched.
    bool range;
  } cases[] = {
      {"  42abc", 42, false},      {"99999999999", INT32_MAX, true},
      {"-99999999999", INT32_MIN, true}, {"abc", 0, false},
      {"2147483647", INT32_MAX, false},  {"-2147483648", INT32_MIN, false},
      {"2147483648", INT32_MAX, true},   {"\t\n+17", 17, false},
      {"0x10", 0, false},          {"-", 0, false},
      {"99999999999999999999999", INT32_MAX, true},
      {"", 0, false},
  };
  for (const Case &c : cases) {
    // Both names share every row: atol clamps at 32 bits as well, even where the host's long is
    // wider.
    for (const char *name : {"atoi", "atol"}) {
      errno = 0;
      EXPECT_EQ(int_of(call(name, {post_of(c.text)})), c.result) << name << " " << c.text;
      EXPECT_EQ(errno, c.range ? ERANGE : 0) << name << " " << c.text;
    }
  }
  // A bracket text begins with its bracket: no digits.
  EXPECT_EQ(int_of(call("atoi", {zits_of("5")})), 0);
  errno = 0;
  EXPECT_EQ(int_of(call("atoi", {hint(0)})), 0);
  // This sets a null text apart from one without digits, which also answers 0 but leaves errno
  // alone.
  EXPECT_EQ(errno, EINVAL);
}

TEST(NumberParsingBindings, StrtolAndStrtoulWithEndCells) {
  struct Case {
    const char *name, *text;
    // Base 0 takes the base from the prefix: "0x1A" is 16 + 10 = 26 and "017" is 8 + 7 = 15. "0x"
    // without a digit after it is just the 0, so 1 character is used. strtoul negates within 32
    // bits, making "-4294967295" 1, but a magnitude of 2^32 is out of range with either sign.
    int64_t base, result, used; // used: characters before the end
    int err;                    // errno afterwards, 0 when untouched
  } cases[] = {
      {"strtol", "ff", 16, 255, 2, 0},
      {"strtol", "0x1A", 0, 26, 4, 0},
      {"strtol", "017", 0, 15, 3, 0},
      {"strtol", "0x", 16, 0, 1, 0},
      {"strtol", "  -12z", 10, -12, 5, 0},
      {"strtol", "z", 36, 35, 1, 0},
      {"strtol", "101", 2, 5, 3, 0},
      {"strtol", "3000000000", 10, INT32_MAX, 10, ERANGE},
      {"strtol", "-2147483649", 10, INT32_MIN, 11, ERANGE},
      {"strtol", "xyz", 10, 0, 0, 0},
      {"strtol", "12", 1, 0, 0, EINVAL},
      {"strtol", "12", 37, 0, 0, EINVAL},
      {"strtol", "12", -1, 0, 0, EINVAL},
      {"strtoul", "4294967295", 10, 4294967295LL, 10, 0},
      {"strtoul", "4294967296", 10, 4294967295LL, 10, ERANGE},
      {"strtoul", "-1", 10, 4294967295LL, 2, 0},
      {"strtoul", "-4294967295", 10, 1, 11, 0},
      {"strtoul", "-4294967296", 10, 4294967295LL, 11, ERANGE},
      {"strtoul", "3000000000", 10, 3000000000LL, 10, 0},
      {"strtoul", "99999999999999999999", 10, 4294967295LL, 20, ERANGE},
      {"strtoul", "FFFFFFFF", 16, 4294967295LL, 8, 0},
      {"strtoul", "+", 10, 0, 0, 0},
      {"strtoul", "7", 99, 0, 0, EINVAL},
  };
  for (const Case &c : cases) {
    // Kept until the end of the round: the end cell points into its text, and both calls work on
    // copies.
    Value t = post_of(c.text);
    const char *p = (const char *)(uintptr_t)value_to_address_of(t);
    const char *cell = nullptr;
    errno = 0;
    EXPECT_EQ(int_of(call(c.name, {copy_value(t), address(&cell), hint(c.base)})), c.result)
        << c.name << " " << c.text << " " << c.base;
    EXPECT_EQ(errno, c.err) << c.name << " " << c.text << " " << c.base;
    // With no digits or an invalid base nothing is used, and the cell points at the start of the
    // text, before any blanks.
    EXPECT_EQ(cell, p + c.used) << c.name << " " << c.text << " " << c.base;
    // Without an end cell: the same answer.
    EXPECT_EQ(int_of(call(c.name, {copy_value(t), hint(0), hint(c.base)})), c.result);
    release_value(t);
  }
  // strtol of the same text saturates where strtoul does not; the base is
  // the low 32 bits.
  EXPECT_EQ(int_of(call("strtol", {post_of("3000000000"), hint(0), text_atom("4294967306")})),
            INT32_MAX);
  // A null text: 0, EINVAL, and the cell receives 0.
  const char *cell = "x";
  // The cell was given a non-null start, so the nullptr found below must have been stored by the
  // call.
  errno = 0;
  EXPECT_EQ(int_of(call("strtoul", {hint(0), address(&cell), hint(10)})), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(cell, nullptr);
}

TEST(NumberParsingBindings, StrtodAndAtof) {
  struct Case {
    const char *text;
    double result;
    // Characters before the end, leading blanks included: "  -0.25x" uses 2 + 5 = 7. "0x1p4" is 1
    // * 2^4 = 16, and "1,5" stops at the comma after 1.
    int64_t used;
  } cases[] = {
      {"1.5e3", 1500.0, 5}, {"  -0.25x", -0.25, 7}, {"0x1p4", 16.0, 5},
      {"inf", INFINITY, 3}, {"abc", 0.0, 0},        {"1,5", 1.0, 1},
      {".5", 0.5, 2},
  };
  for (const Case &c : cases) {
    Value t = post_of(c.text);
    const char *p = (const char *)(uintptr_t)value_to_address_of(t);
    const char *cell = nullptr;
    // Exact equality is in order, because the finite results in the table are all exactly
    // representable as doubles.
    EXPECT_EQ(real_of(call("strtod", {copy_value(t), address(&cell)})), c.result) << c.text;
    EXPECT_EQ(cell, p + c.used) << c.text;
    EXPECT_EQ(real_of(call("atof", {copy_value(t)})), c.result) << c.text;
    release_value(t);
  }
  // Kept out of the table because a NaN does not equal itself, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(real_of(call("strtod", {post_of("nan"), hint(0)}))));
  // A bracket text begins with its bracket.
  EXPECT_EQ(real_of(call("atof", {zits_of("1.5")})), 0.0);
  errno = 0;
  EXPECT_EQ(real_of(call("strtod", {post_of("1e999"), hint(0)})), INFINITY);
  // Overflow answers infinity just as the text "inf" does; ERANGE marks the difference.
  EXPECT_EQ(errno, ERANGE);
  const char *cell = "x";
  errno = 0;
  EXPECT_EQ(real_of(call("strtod", {hint(0), address(&cell)})), 0.0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(cell, nullptr);
}

} // namespace
