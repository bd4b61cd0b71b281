// byte_string.h - reference-counted byte strings.
//
// ByteString is a pointer to a shared record {length, data, refs}. The data
// block always holds length + 1 bytes with a NUL at index length; the bytes
// themselves may contain NULs. Records are immutable while shared; the only
// write access, bytes_ref_at, copies a shared record first.
//
// Ownership: an operand passed by value is consumed (the callee drops its
// reference), one passed by reference (const ByteString&) stays with the
// caller; results carry one reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/assertion.h"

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
