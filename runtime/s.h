// s.h - the interpreter's base layer: the fatal assertion, reference-counted
// byte strings, string ropes and the unbuffered output streams.
//
// ByteString is a pointer to a shared record {length, data, refs}. The data
// block always holds length + 1 bytes with a NUL at index length; the bytes
// themselves may contain NULs. Records are immutable while shared; the only
// write access, bytes_ref_at, copies a shared record first.
//
// Ownership: an operand passed by value is consumed (the callee drops its
// reference), one passed by reference (const ByteString&) stays with the
// caller; results carry one reference.
//
// StringRope is a binary builder tree kept as a row of perfect subtrees
// along its right edge, so appending costs O(log pieces) and flattening is
// linear. OutStream writes straight to a descriptor in chunks of 4096 bytes;
// output that cannot be written ends the process with status 128.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- assertion

// Writes "ASSERTION FAILED:<file>:<line>\n" to the error stream, each piece
// its own unbuffered write, then aborts; <file> is the path of the source
// file within the source tree, such as "runtime/annotate.cpp" (the build
// maps the tree's own location away). Never returns; a failing write of
// the message itself does not start a second report.
[[noreturn]] void assertion_failed(const char *file, int line);

#define brem_assert(cond)                                                      \
  do {                                                                         \
    if (__builtin_expect(!(cond), 0)) assertion_failed(__FILE__, __LINE__);    \
  } while (0)

// ------------------------------------------------------------- byte strings

struct ByteRecord {
  int64_t length;
  uint8_t *data;
  int64_t refs;
};
using ByteString = ByteRecord *;

ByteString make_bytes(const char *cstr);
ByteString make_bytes_of_length(int64_t n); // contents unset, NUL at n
ByteString make_bytes_of_char(uint8_t c);
ByteString make_bytes_from(const void *p, int64_t n); // copy of n bytes
ByteString share_bytes(const ByteString &s);
void assign_bytes(ByteString &target, const ByteString &source);
void release_bytes(ByteString s);

ByteString concat_bytes(const ByteString &a, ByteString b);
ByteString concat_cstring_bytes(const char *c, const ByteString &b);
void append_bytes(ByteString &a, ByteString b);
void append_cstring(ByteString &a, const char *c);
ByteString slice_bytes(const ByteString &s, int64_t start, int64_t count);

uint8_t bytes_at(const ByteString &s, int64_t i);
uint8_t &bytes_ref_at(ByteString &s, int64_t i);

bool bytes_equal(const ByteString &a, const ByteString &b);
bool bytes_not_equal(const ByteString &a, const ByteString &b);
bool bytes_greater_equal(const ByteString &a, const ByteString &b);
// <0, 0, >0 in the byte-string order: unsigned bytes, a proper prefix first.
int bytes_compare(const ByteString &a, const ByteString &b);
bool bytes_equal_cstring(const ByteString &a, const char *c);

bool bytes_start_with(ByteString s, ByteString prefix);
bool bytes_end_with(ByteString s, ByteString suffix);
uint8_t last_byte_of(ByteString s);
uint64_t bytes_prefix_word(ByteString s);

// ---------------------------------------------------------------- rope

struct RopeNode {
  ByteString piece;
  RopeNode *left;
  RopeNode *right;
};
using StringRope = RopeNode *;

RopeNode *make_rope_leaf(ByteString piece);
RopeNode *append_to_rope(RopeNode *root, ByteString piece);
void append_byte_to_rope(StringRope &root, uint8_t c);
void append_cstring_to_rope(StringRope &root, const char *c);
int64_t rope_length(const RopeNode *node);
int64_t copy_rope_leaves(ByteString &target, const RopeNode *node,
                         int64_t offset);
ByteString flatten_rope(const RopeNode *root);
void free_rope(RopeNode *root);

// Collects bytes in a small buffer and hands them to a rope in pieces, so
// that a byte-by-byte rendering costs one rope leaf per 256 bytes.
struct RopeBuffer {
  StringRope rope;
  uint8_t buf[256];
  int len;
};
void rope_buffer_start(RopeBuffer &b);
void rope_buffer_flush(RopeBuffer &b);
inline void rope_buffer_byte(RopeBuffer &b, uint8_t c) {
  if (b.len == (int)sizeof b.buf) rope_buffer_flush(b);
  b.buf[b.len++] = c;
}

// ------------------------------------------------------------- out streams

// Each write goes out in chunks of at most OUT_CHUNK bytes, one write call
// per chunk (and more only when the system takes part of a chunk, or a
// signal interrupts it; the write goes on with the rest). A write that
// fails ends the process (end_on_failed_write, runtime/write_failure.h):
// status 128, with one line on the error stream when standard output
// failed and its reader has not gone, none when the error stream failed.
struct OutStream {
  int32_t fd;
};
extern OutStream stdout_stream;
extern OutStream stderr_stream;

constexpr int64_t OUT_CHUNK = 4096;

OutStream &write_cstring(OutStream &s, const char *c);
OutStream &write_bytes(OutStream &s, ByteString b);
OutStream &write_raw(OutStream &s, const void *p, int64_t n);
OutStream &write_int(OutStream &s, int32_t n);
// As write_cstring in one go, but a failed write only ends the text early
// (answering false) and the process goes on: for the lines that announce
// an internal failure, which must still reach their assertion.
bool write_cstring_best_effort(OutStream &s, const char *c);
