// post.h - byte texts ("post"): the atom "(" + length + ")" + data.
//
// The length is written in base 64 (runtime/base64_digits.h; the empty
// post is "()"). The data begins right after the first ")" and may hold
// any bytes, NUL included.
//
// Every operation taking a post consumes it; callers check the kind first
// (a non-post is an internal error).
#pragma once

#include <cstdint>

#include "runtime/base64_digits.h"
#include "runtime/byte_string.h"
#include "runtime/node.h"

void require_post(const Node *v);
// Non-consuming readers for callers that keep the post.
int64_t post_length_of(const Node *v);
int64_t post_header_end_of(const Node *v);

int64_t post_length(Value v);
int64_t post_header_end(Value v);
int64_t post_data_offset(Value v);
// Address of the first data byte inside the atom (valid while it lives).
uint8_t *post_data(const Value &v);
ByteString post_bytes(Value v);
Value make_post(ByteString bytes);
bool post_is_single(Value v);
// Byte i (negative counts from the end); -n <= i < n is the caller's.
int post_byte_at(int64_t i, Value v);
bool post_less(Value a, Value b);
bool post_greater_equal(Value a, Value b);
// "[" + data + "]" when the data is one balanced text without newlines,
// else the atom Z.
Value post_to_zits(Value v);
// First / last m bytes, m the largest power of two below n (n >= 2).
Value post_left(Value v);
Value post_right(Value v);
// ((V ((J ((J b0) b1)) ((J b2) b3))) ((J ((J b4) b5)) ((J b6) b7))),
// bk I for a set bit, H for a clear one; the post holds one byte.
Value post_byte_tree(Value v);
