// memory_test.cpp - raw memory and node handles: copy and post over raw
// buffers, leak and bond round trips, the shared empty array, and the
// raw-memory element reads and writes refh to refo.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byte_calls.h"
#include "kinds/hint.h"
#include "primitives/memory.h"

using namespace byte_calls;

namespace {

// Runs raw-memory builtins on stack buffers and live nodes, comparing each result's printed form:
// "I" for a write that went through, "Z" for a refusal. Real pointers reach the builtins as
// integer hints through the helper here, and the buffers are then inspected directly, so both the
// result and the bytes around the target are checked. Buffers are filled with a marker first, so a
// stray or missing write shows. The last test checks the little-endian store and load helpers
// without the prelude fixture.
Value address(const void *p) { return make_hint((int64_t)(uintptr_t)p); }

class Memory : public WithPrelude {};

} // namespace

// A string loses its leading quote and a bracket text its outer brackets, while numbers are
// written as their digits. The row with an inner zero byte needs explicit lengths, since a C
// string would end there.
TEST_F(Memory, CopyWritesTheBytesOfEachKind) {
  struct Case {
    std::string value, bytes;
  } cases[] = {
      {"\"abc", "abc"},
      {std::string("\"a\0b", 4), std::string("a\0b", 3)},
      {"[a[b]c]", "a[b]c"},
      {"42", "42"},
      {"05", "05"},
      {"003", "003"}, // the numb one and a half
      {"\"", ""},
      {"[]", ""},
  };
  for (const Case &c : cases) {
    char buf[16];
    memset(buf, '.', sizeof buf);
    EXPECT_EQ(run(prim_copy, "copy", {v(c.value), address(buf)}), "I") << c.value;
    // The expected image covers the whole buffer: "\"abc" must give abc and then 13 dots, so even
    // a terminating zero would fail the comparison.
    std::string want = c.bytes + std::string(sizeof buf - c.bytes.size(), '.');
    EXPECT_EQ(std::string(buf, sizeof buf), want) << c.value;
  }
}

// With only two bytes, a terminator after the 7 would overwrite the y.
TEST_F(Memory, CopyOfAHintHasNoTerminator) {
  char buf[2] = {'x', 'y'};
  EXPECT_EQ(run(prim_copy, "copy", {v("7"), address(buf)}), "I");
  EXPECT_EQ(std::string(buf, 2), "7y");
}

TEST_F(Memory, CopyOfARealAndACray) {
  uint8_t buf[16];
  EXPECT_EQ(run(prim_copy, "copy", {make_real(1.5), address(buf)}), "I");
  double d;
  memcpy(&d, buf, 8);
  EXPECT_EQ(d, 1.5);
  Value e = v("5");
  // Only the address is kept, before e is handed to cray_of; it is later compared as a number and
  // not followed.
  Node *seen = e;
  // The 0xAA fill makes the second word meaningful: it reads as 0 only if the null slot was really
  // written as eight zero bytes.
  memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(run(prim_copy, "copy", {cray_of({e, nullptr}), address(buf)}), "I");
  uint64_t w0, w1;
  memcpy(&w0, buf, 8);
  memcpy(&w1, buf + 8, 8);
  EXPECT_EQ(w0, (uint64_t)(uintptr_t)seen);
  EXPECT_EQ(w1, 0u);
}

// The first two calls fail on the destination, a list and a numb, the last two on the value, which
// has no bytes to copy. The buffer must still hold its four x marks.
TEST_F(Memory, CopyRefusals) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(run(prim_copy, "copy", {v("\"ab"), v("[a]")}), "Z");
  EXPECT_EQ(run(prim_copy, "copy", {v("\"ab"), v("001")}), "Z");
  EXPECT_EQ(run(prim_copy, "copy", {v("K"), address(buf)}), "Z");
  EXPECT_EQ(run(prim_copy, "copy", {v("abc"), address(buf)}), "Z");
  EXPECT_EQ(std::string(buf, 4), "xxxx");
}

TEST_F(Memory, PostReadsBytesAtAnAddress) {
  const char data[] = {'h', 'i', 0, '!'};
  // Four bytes are read, and the expected text is five long because of the quote in front. The
  // zero byte inside does not end the read.
  EXPECT_EQ(run(prim_post, "post", {address(data), v("4")}), std::string("\"hi\0!", 5));
  EXPECT_EQ(run(prim_post, "post", {address(data), v("0")}), "\"");
  EXPECT_EQ(run(prim_post, "post", {v("0"), v("0")}), "\""); // reads nothing
  // The text 01 is the number -1, so this is a negative count.
  EXPECT_EQ(run(prim_post, "post", {address(data), v("01")}), "Z");
  EXPECT_EQ(run(prim_post, "post", {v("[a]"), v("1")}), "Z");
  EXPECT_EQ(run(prim_post, "post", {address(data), v("r1")}), "Z");
}

TEST_F(Memory, PostThenCopyRoundTrip) {
  uint8_t src[70], dst[70];
  // The products wrap modulo 256, so i = 7 stores 259 - 256 = 3. The first byte is 0, which would
  // cut the data short if either direction stopped at a zero byte.
  for (int i = 0; i < 70; i++) src[i] = (uint8_t)(i * 37);
  memset(dst, 0, sizeof dst);
  Value p = call(prim_post, "post", {address(src), v("70")});
  EXPECT_EQ(run(prim_copy, "copy", {p, address(dst)}), "I");
  EXPECT_EQ(memcmp(src, dst, 70), 0);
}

TEST_F(Memory, LeakAndBondRoundTrip) {
  Value x = v("[held]");
  Node *seen = x;
  Value a1 = call(prim_leak, "leak", {copy_value(x)});
  Value a2 = call(prim_leak, "leak", {copy_value(x)});
  EXPECT_EQ(describe(a1), describe(a2));
  EXPECT_EQ(read_hint_of(a1), (int64_t)(uintptr_t)seen);
  // The count here is 3: x and one reference for each leak. Bond adds its own instead of using up
  // a leaked one, giving 4. Releasing b and x leaves 2, while releasing the hint a2 changes
  // nothing, as it is only a number.
  uint32_t before = node_refs(x);
  Value b = call(prim_bond, "bond", {a1});
  EXPECT_EQ(b, seen);
  EXPECT_EQ(node_refs(x), before + 1);
  release_value(b);
  release_value(a2);
  release_value(x); // the two leaked references keep it alive
  EXPECT_EQ(node_refs(seen), 2u);
  EXPECT_EQ(describe(seen), "[held]");
}

TEST_F(Memory, BondRefusals) {
  EXPECT_EQ(run(prim_bond, "bond", {v("[a]")}), "Z");
  EXPECT_EQ(run(prim_bond, "bond", {make_real(2.0)}), "Z");
  EXPECT_EQ(run(prim_bond, "bond", {v("0")}), "Z");
  EXPECT_EQ(run(prim_bond, "bond", {v("K")}), "Z");
  EXPECT_EQ(run(prim_bond, "bond", {v("12345")}), "Z"); // no node is unaligned
}

TEST_F(Memory, CrayIsTheSharedEmptyArray) {
  Value a = call(prim_cray, "cray", {});
  Value b = call(prim_cray, "cray", {});
  EXPECT_EQ(a, b);
  // The text of the empty array is a newline and a zero byte, with no slots after it.
  EXPECT_EQ(atom_chars(a)[0], '\n');
  EXPECT_EQ(atom_chars(a)[1], 0);
  EXPECT_EQ(cray_length_of(a), 0);
  EXPECT_EQ(node_refs(a), 3u); // the slot's own reference and two results
  release_value(a);
  release_value(b);
}

TEST_F(Memory, RawElementReadsAndWrites) {
  uint8_t buf[8];
  memset(buf, 0, sizeof buf);
  // The one-byte write keeps the low eight bits: 321 - 256 = 65, which the next line reads back.
  EXPECT_EQ(run(prim_refl, "refl", {address(buf), v("321")}), "I");
  EXPECT_EQ(run(prim_refh, "refh", {address(buf)}), "65");
  EXPECT_EQ(run(prim_refo, "refo", {address(buf), v("01")}), "I");
  // Eight bytes of -1 read back as 2^64 - 1, so reads are unsigned.
  EXPECT_EQ(run(prim_refk, "refk", {address(buf)}), "18446744073709551615");
  // 258 is 0x0102, stored low byte first as 2, 1 at an odd address. The 0xFF bytes on both sides
  // come from the earlier eight-byte write and must survive.
  EXPECT_EQ(run(prim_refm, "refm", {address(buf + 1), v("258")}), "I");
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(buf[3], 0xFF);
  EXPECT_EQ(run(prim_refi, "refi", {address(buf + 1)}), "258");
  EXPECT_EQ(run(prim_refn, "refn", {address(buf + 3), v("0305419896")}), "I"); // -0x12345678
  // The four-byte read is unsigned too: 4294967296 - 305419896 = 3989547400.
  EXPECT_EQ(run(prim_refj, "refj", {address(buf + 3)}), "3989547400");
  EXPECT_EQ(buf[1], 2); // bytes outside the element stay
  EXPECT_EQ(buf[7], 0xFF);
}

TEST_F(Memory, RawElementRefusals) {
  uint8_t buf[8];
  memset(buf, 7, sizeof buf);
  EXPECT_EQ(run(prim_refh, "refh", {v("[a]")}), "Z");
  EXPECT_EQ(run(prim_refk, "refk", {v("001")}), "Z");
  EXPECT_EQ(run(prim_refl, "refl", {address(buf), v("001")}), "Z");
  EXPECT_EQ(run(prim_refo, "refo", {v("\"ab"), v("1")}), "Z");
  EXPECT_EQ(buf[0], 7);
}

// Addresses no object can have are refused before any memory is touched:
// null, 1 to 65535, and 2^47 and above (2^64 - 8 is the hint -8). A post
// of 0 bytes reads nothing and so takes null too.
TEST_F(Memory, ImpossibleAddressesAreRefused) {
  // 65535 is the last refused low value and 140737488355328 is 2^47, the first refused high one.
  const char *addresses[] = {"0", "K", "1", "7", "65535", "140737488355328", "08",
                             "18446744073709551616" /* 2^64 reads as 0 */};
  for (const char *a : addresses) {
    EXPECT_EQ(run(prim_copy, "copy", {v("\"ab"), v(a)}), "Z") << a;
    // An empty string would write nothing, yet copy still checks the address; only post makes an
    // exception for a length of 0.
    EXPECT_EQ(run(prim_copy, "copy", {v("\""), v(a)}), "Z") << a;
    EXPECT_EQ(run(prim_post, "post", {v(a), v("1")}), "Z") << a;
    EXPECT_EQ(run(prim_bond, "bond", {v(a)}), "Z") << a;
    for (BuiltinHandler h : {prim_refh, prim_refi, prim_refj, prim_refk})
      EXPECT_EQ(run(h, "refh", {v(a)}), "Z") << a;
    for (BuiltinHandler h : {prim_refl, prim_refm, prim_refn, prim_refo})
      EXPECT_EQ(run(h, "refl", {v(a), v("1")}), "Z") << a;
  }
  EXPECT_EQ(run(prim_post, "post", {v("0"), v("0")}), "\"");
  EXPECT_EQ(run(prim_post, "post", {v("K"), v("0")}), "\"");
  // The exception covers null alone: other impossible addresses are refused even when no byte
  // would be read.
  EXPECT_EQ(run(prim_post, "post", {v("7"), v("0")}), "Z");
  EXPECT_EQ(run(prim_post, "post", {v("08"), v("0")}), "Z");
}

TEST(MemoryElements, LittleEndianTable) {
  struct Case {
    int w;
    uint64_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {1, 0x1FF, {0xFF}},
      {2, 0x0102, {0x02, 0x01}},
      {4, 0xA1B2C3D4, {0xD4, 0xC3, 0xB2, 0xA1}},
      {8, 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case &c : cases) {
    uint8_t buf[9];
    memset(buf, 0xEE, sizeof buf);
    store_le(buf + 1, c.w, c.value); // unaligned
    EXPECT_EQ(std::vector<uint8_t>(buf + 1, buf + 1 + c.w), c.bytes) << c.w;
    EXPECT_EQ(buf[0], 0xEE);
    // Shifting a 64-bit value by 64 is undefined, so width 8 gets its mask separately. For width 1
    // the mask is 0xFF, and 0x1FF must load back as 0xFF.
    uint64_t mask = c.w == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * c.w)) - 1;
    EXPECT_EQ(load_le(buf + 1, c.w), c.value & mask) << c.w;
  }
}
