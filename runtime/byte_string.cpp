// byte_string.cpp - byte strings: one block holds the record and its data.
#include "runtime/byte_string.h"

#include <cstdlib>
#include <cstring>

#include "runtime/out_of_memory.h"

// One block: the record followed by its data bytes.
static ByteString alloc_bytes(int64_t n) {
  brem_assert(n >= 0);
  if (block_never_fits((uint64_t)n)) out_of_memory();
  // The record and its data share one allocation, so the single free in release_bytes returns
  // both; the extra byte holds the NUL.
  ByteRecord *r = (ByteRecord *)malloc(sizeof(ByteRecord) + (size_t)n + 1);
  if (!r) out_of_memory();
  r->length = n;
  r->data = (uint8_t *)(r + 1);
  r->data[n] = 0;
  r->refs = 1;
  return r;
}

ByteString make_bytes_of_length(int64_t n) { return alloc_bytes(n); }

ByteString make_bytes_from(const void *p, int64_t n) {
  ByteString r = alloc_bytes(n);
  // With n 0 the copy is skipped, so p may then be null.
  if (n) memcpy(r->data, p, (size_t)n);
  return r;
}

ByteString make_bytes(const char *cstr) {
  brem_assert(cstr != nullptr);
  return make_bytes_from(cstr, (int64_t)strlen(cstr));
}

ByteString make_bytes_of_char(uint8_t c) { return make_bytes_from(&c, 1); }

ByteString share_bytes(const ByteString &s) {
  s->refs++;
  return s;
}

void assign_bytes(ByteString &target, const ByteString &source) {
  // The source pointer is copied and its count raised before the release: if target and source are
  // one variable holding the only reference, the count goes 1, 2, 1 instead of reaching 0 and
  // freeing the record.
  ByteString src = source;
  src->refs++;
  release_bytes(target);
  target = src;
}

void release_bytes(ByteString s) {
  brem_assert(s != nullptr);
  if (--s->refs == 0) free(s);
}

// Keeps a and consumes b. Passing one record as both needs a second reference, since b's is
// dropped here.
ByteString concat_bytes(const ByteString &a, ByteString b) {
  ByteString r = alloc_bytes(a->length + b->length);
  memcpy(r->data, a->data, (size_t)a->length);
  memcpy(r->data + a->length, b->data, (size_t)b->length);
  release_bytes(b);
  return r;
}

ByteString concat_cstring_bytes(const char *c, const ByteString &b) {
  int64_t n = (int64_t)strlen(c);
  ByteString r = alloc_bytes(n + b->length);
  memcpy(r->data, c, (size_t)n);
  memcpy(r->data + n, b->data, (size_t)b->length);
  return r;
}

// Builds a new record each time, copying all of a, so other holders of the old record still see
// the old bytes.
void append_bytes(ByteString &a, ByteString b) {
  ByteString r = concat_bytes(a, b);
  release_bytes(a);
  a = r;
}

void append_cstring(ByteString &a, const char *c) {
  append_bytes(a, make_bytes(c));
}

ByteString slice_bytes(const ByteString &s, int64_t start, int64_t count) {
  brem_assert(start >= 0);
  brem_assert(count >= 0);
  brem_assert(start <= s->length);
  // The count is cut to what remains: length 5, start 3, count 10 yields 2 bytes, and start 5
  // yields an empty string.
  if (count > s->length - start) count = s->length - start;
  return make_bytes_from(s->data + start, count);
}

uint8_t bytes_at(const ByteString &s, int64_t i) {
  brem_assert(i >= 0);
  // Index length is allowed and reads the closing NUL.
  brem_assert(i <= s->length);
  return s->data[i];
}

uint8_t &bytes_ref_at(ByteString &s, int64_t i) {
  brem_assert(i >= 0);
  brem_assert(i <= s->length);
  if (s->refs > 1) {
    ByteString copy = make_bytes_from(s->data, s->length);
    // Other holders remain, so this count cannot reach 0 and needs no free.
    s->refs--;
    s = copy;
  }
  return s->data[i];
}

int bytes_compare(const ByteString &a, const ByteString &b) {
  if (a == b) return 0;
  int64_t n = a->length < b->length ? a->length : b->length;
  // The common prefix decides first, then length: "ab" against "abc" ties over 2 bytes and gives
  // -1.
  int c = n ? memcmp(a->data, b->data, (size_t)n) : 0;
  if (c) return c;
  return a->length < b->length ? -1 : a->length > b->length ? 1 : 0;
}

bool bytes_equal(const ByteString &a, const ByteString &b) {
  if (a == b) return true;
  // Equal lengths are checked first, which keeps memcmp inside both blocks.
  return a->length == b->length &&
         memcmp(a->data, b->data, (size_t)a->length) == 0;
}

bool bytes_not_equal(const ByteString &a, const ByteString &b) {
  return !bytes_equal(a, b);
}

bool bytes_greater_equal(const ByteString &a, const ByteString &b) {
  return bytes_compare(a, b) >= 0;
}

bool bytes_equal_cstring(const ByteString &a, const char *c) {
  size_t n = strlen(c);
  return (size_t)a->length == n && memcmp(a->data, c, n) == 0;
}

bool bytes_start_with(ByteString s, ByteString prefix) {
  bool r = prefix->length <= s->length &&
           memcmp(s->data, prefix->data, (size_t)prefix->length) == 0;
  release_bytes(s);
  release_bytes(prefix);
  return r;
}

bool bytes_end_with(ByteString s, ByteString suffix) {
  // The length test must come first, or the start offset could be negative.
  bool r = suffix->length <= s->length &&
           memcmp(s->data + (s->length - suffix->length), suffix->data,
                  (size_t)suffix->length) == 0;
  release_bytes(s);
  release_bytes(suffix);
  return r;
}

uint8_t last_byte_of(ByteString s) {
  brem_assert(s->length > 0);
  // The byte is read before the release, which may free the record.
  uint8_t c = s->data[s->length - 1];
  release_bytes(s);
  return c;
}

uint64_t bytes_prefix_word(ByteString s) {
  uint64_t w = 0;
  int64_t n = s->length < 8 ? s->length : 8;
  // The first byte lands lowest, so "ab" gives 0x6261; missing bytes stay 0, so a short string and
  // the same one with trailing NULs can share a word.
  for (int64_t i = 0; i < n; i++) w |= (uint64_t)s->data[i] << (8 * i);
  release_bytes(s);
  return w;
}
