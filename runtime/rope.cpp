// rope.cpp - appending to ropes and flattening them.
#include "runtime/rope.h"

#include <cstdlib>
#include <cstring>

#include "runtime/out_of_memory.h"

RopeNode *make_rope_leaf(ByteString piece) {
  RopeNode *n = (RopeNode *)malloc(sizeof(RopeNode));
  if (!n) out_of_memory();
  n->piece = piece;
  n->left = n->right = nullptr;
  return n;
}

// Append p as the new rightmost leaf: when the left and right spines of the
// root are equally long the tree is perfect and gains a new root; otherwise
// the append descends into the right child. Iterative: the descent is only
// logarithmic, but the loop keeps it flat anyway.
RopeNode *append_to_rope(RopeNode *root, ByteString piece) {
  if (!root) return make_rope_leaf(piece);
  RopeNode *top = root;
  RopeNode **slot = &top;
  for (;;) {
    RopeNode *r = *slot;
    int lspine = 1, rspine = 1;
    for (RopeNode *n = r->left; n; n = n->left) lspine++;
    for (RopeNode *n = r->right; n; n = n->right) rspine++;
    if (lspine == rspine) {
      RopeNode *inner = make_rope_leaf(make_bytes(""));
      inner->left = r;
      inner->right = make_rope_leaf(piece);
      *slot = inner;
      return top;
    }
    slot = &r->right;
  }
}

void append_byte_to_rope(StringRope &root, uint8_t c) {
  root = append_to_rope(root, make_bytes_of_char(c));
}

void append_cstring_to_rope(StringRope &root, const char *c) {
  root = append_to_rope(root, make_bytes(c));
}

int64_t rope_length(const RopeNode *node) {
  // Right edge iteratively, left subtrees (logarithmic depth) recursively.
  int64_t n = 0;
  while (node) {
    if (!node->left && !node->right) return n + node->piece->length;
    n += rope_length(node->left);
    node = node->right;
  }
  return n;
}

int64_t copy_rope_leaves(ByteString &target, const RopeNode *node,
                         int64_t offset) {
  while (node) {
    if (!node->left && !node->right) {
      int64_t len = node->piece->length;
      brem_assert(offset + len <= target->length);
      if (len) memcpy(target->data + offset, node->piece->data, (size_t)len);
      return offset + len;
    }
    offset = copy_rope_leaves(target, node->left, offset);
    node = node->right;
  }
  return offset;
}

ByteString flatten_rope(const RopeNode *root) {
  ByteString r = make_bytes_of_length(rope_length(root));
  int64_t end = copy_rope_leaves(r, root, 0);
  brem_assert(end == r->length);
  return r;
}

void free_rope(RopeNode *root) {
  while (root) {
    free_rope(root->left);
    RopeNode *right = root->right;
    release_bytes(root->piece);
    free(root);
    root = right;
  }
}

void rope_buffer_start(RopeBuffer &b) {
  b.rope = make_rope_leaf(make_bytes(""));
  b.len = 0;
}

void rope_buffer_flush(RopeBuffer &b) {
  if (b.len == 0) return;
  b.rope = append_to_rope(b.rope, make_bytes_from(b.buf, b.len));
  b.len = 0;
}

ByteString rope_buffer_finish(RopeBuffer &b) {
  rope_buffer_flush(b);
  ByteString r = flatten_rope(b.rope);
  free_rope(b.rope);
  b.rope = nullptr;
  return r;
}
