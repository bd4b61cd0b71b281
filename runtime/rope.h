// rope.h - string ropes: byte strings collected in pieces and flattened
// once.
//
// StringRope is a binary builder tree kept as a row of perfect subtrees
// along its right edge, so appending costs O(log pieces) and flattening is
// linear. A rope owns its pieces.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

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
// The collected text, flattened once; the buffer is empty afterwards.
ByteString rope_buffer_finish(RopeBuffer &b);
