// s.cpp - assertion, byte strings, ropes and unbuffered output streams.
#include "runtime/s.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/oom.h"
#include "runtime/write_failure.h"

// ---------------------------------------------------------------- assertion

static bool asserting = false;

// Best-effort write used while reporting an assertion: any failure simply
// ends the message, it never asserts again.
static bool raw_stderr(const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(2, p, n);
    // An interrupted call has written nothing, so the same bytes are tried again; a result of 0
    // counts as failure below, since retrying it could loop forever.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

void assertion_failed(const char *file, int line) {
  // The flag is set before the first write and stays set, so a second entry skips the message and
  // goes straight to abort.
  if (!asserting) {
    asserting = true;
    char num[32];
    snprintf(num, sizeof num, "%d", line);
    // 17 is the length of the literal without its NUL. The && chain drops the remaining pieces
    // once one write fails.
    raw_stderr("ASSERTION FAILED:", 17) && raw_stderr(file, strlen(file)) &&
        raw_stderr(":", 1) && raw_stderr(num, strlen(num)) &&
        raw_stderr("\n", 1);
  }
  abort();
}

// ------------------------------------------------------------- byte strings

// One block: the record followed by its data bytes.
static ByteString alloc_bytes(int64_t n) {
  brem_assert(n >= 0);
  // The size is tested before the sum below is formed, and a refused size ends the same way as a
  // failed malloc.
  if (block_never_fits((uint64_t)n)) out_of_memory();
  ByteRecord *r = (ByteRecord *)malloc(sizeof(ByteRecord) + (size_t)n + 1);
  if (!r) out_of_memory();
  r->length = n;
  // The data starts right behind the record in the same block, so one free releases both. For n =
  // 3 the text fills indexes 0 to 2 and the NUL sits at 3.
  r->data = (uint8_t *)(r + 1);
  r->data[n] = 0;
  r->refs = 1;
  return r;
}

ByteString make_bytes_of_length(int64_t n) { return alloc_bytes(n); }

ByteString make_bytes_from(const void *p, int64_t n) {
  ByteString r = alloc_bytes(n);
  // With n = 0 the source pointer is not touched, so it may then be null.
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
  ByteString src = source;
  // The new reference is counted before the old one is dropped: if target and source are the same
  // record with a count of 1, releasing first would free the text about to be stored.
  src->refs++;
  release_bytes(target);
  target = src;
}

void release_bytes(ByteString s) {
  brem_assert(s != nullptr);
  if (--s->refs == 0) free(s);
}

ByteString concat_bytes(const ByteString &a, ByteString b) {
  ByteString r = alloc_bytes(a->length + b->length);
  memcpy(r->data, a->data, (size_t)a->length);
  memcpy(r->data + a->length, b->data, (size_t)b->length);
  // b is released only after its bytes are copied, because this may be its last reference; a stays
  // with the caller.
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

void append_bytes(ByteString &a, ByteString b) {
  // Both texts are copied into a new record on each call, so other holders of the old a keep their
  // text unchanged. Many small appends cost less through a rope.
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
  // A count past the end is clipped: start 2 and count 10 on 5 bytes give 3. Subtracting start,
  // rather than adding it to count, keeps a huge count from overflowing.
  if (count > s->length - start) count = s->length - start;
  return make_bytes_from(s->data + start, count);
}

uint8_t bytes_at(const ByteString &s, int64_t i) {
  brem_assert(i >= 0);
  // An index equal to the length is allowed and reads the closing NUL, so a scan may look one byte
  // past the text.
  brem_assert(i <= s->length);
  return s->data[i];
}

uint8_t &bytes_ref_at(ByteString &s, int64_t i) {
  brem_assert(i >= 0);
  brem_assert(i <= s->length);
  // A shared record is copied first, so a write through the result is not seen by the other
  // holders. The old count was above 1, so the decrement cannot reach zero and nothing needs
  // freeing.
  if (s->refs > 1) {
    ByteString copy = make_bytes_from(s->data, s->length);
    s->refs--;
    s = copy;
  }
  return s->data[i];
}

int bytes_compare(const ByteString &a, const ByteString &b) {
  if (a == b) return 0;
  int64_t n = a->length < b->length ? a->length : b->length;
  int c = n ? memcmp(a->data, b->data, (size_t)n) : 0;
  if (c) return c;
  // The common prefix is equal here, so length decides: "ab" sorts before "abc".
  return a->length < b->length ? -1 : a->length > b->length ? 1 : 0;
}

bool bytes_equal(const ByteString &a, const ByteString &b) {
  if (a == b) return true;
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
  // The length is compared as well, so a text holding "a", NUL, "b" does not equal "a".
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
  // The length test comes first and keeps the offset from going negative; an empty suffix matches
  // any text.
  bool r = suffix->length <= s->length &&
           memcmp(s->data + (s->length - suffix->length), suffix->data,
                  (size_t)suffix->length) == 0;
  release_bytes(s);
  release_bytes(suffix);
  return r;
}

uint8_t last_byte_of(ByteString s) {
  brem_assert(s->length > 0);
  uint8_t c = s->data[s->length - 1];
  release_bytes(s);
  return c;
}

uint64_t bytes_prefix_word(ByteString s) {
  uint64_t w = 0;
  int64_t n = s->length < 8 ? s->length : 8;
  // The first byte lands in the lowest bits: "AB" gives 0x4241. Missing bytes stay zero, so a
  // short text and the same text with NULs added give one word.
  for (int64_t i = 0; i < n; i++) w |= (uint64_t)s->data[i] << (8 * i);
  release_bytes(s);
  return w;
}

// ---------------------------------------------------------------- rope

RopeNode *make_rope_leaf(ByteString piece) {
  RopeNode *n = (RopeNode *)malloc(sizeof(RopeNode));
  if (!n) out_of_memory();
  // The node takes over the caller's reference to piece, which free_rope later drops.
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
    // Both counts include r itself. Appending A, B, C, D gives A, then (A B), then ((A B) C); for
    // D the spines are 3 and 2, so the loop moves to C and makes ((A B) (C D)).
    if (lspine == rspine) {
      // Inner nodes carry an empty piece, so free_rope can release a piece in every node without
      // telling leaves from inner nodes.
      RopeNode *inner = make_rope_leaf(make_bytes(""));
      inner->left = r;
      inner->right = make_rope_leaf(piece);
      *slot = inner;
      return top;
    }
    // slot points at the link itself, so storing the new inner node through it rewires either the
    // parent or top.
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
  // The rope is measured first and then copied into a single block. It is left intact, so the
  // caller still has to free it; a null root gives an empty text.
  ByteString r = alloc_bytes(rope_length(root));
  int64_t end = copy_rope_leaves(r, root, 0);
  brem_assert(end == r->length);
  return r;
}

void free_rope(RopeNode *root) {
  while (root) {
    free_rope(root->left);
    // The right link is read before the node is freed, since the loop goes on from it.
    RopeNode *right = root->right;
    release_bytes(root->piece);
    free(root);
    root = right;
  }
}

void rope_buffer_start(RopeBuffer &b) {
  // The empty first leaf keeps the rope non-null, and a buffer that receives no bytes flattens to
  // an empty text.
  b.rope = make_rope_leaf(make_bytes(""));
  b.len = 0;
}

void rope_buffer_flush(RopeBuffer &b) {
  if (b.len == 0) return;
  // The bytes are copied into a record of their own, so buf can be refilled at once.
  b.rope = append_to_rope(b.rope, make_bytes_from(b.buf, b.len));
  b.len = 0;
}

// ------------------------------------------------------------- out streams

OutStream stdout_stream{1};
OutStream stderr_stream{2};

// Writes n bytes at p to fd, going on after a short write or an
// interruption; answers false at the first write that fails, with its
// errno value (0 for a write that took nothing) in *reason.
static bool write_whole(int fd, const char *p, int64_t n, int *reason) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, (size_t)n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      *reason = w < 0 ? errno : 0;
      return false;
    }
    p += w;
    n -= w;
  }
  return true;
}

// Each chunk is one unbuffered write call (more only when the system takes
// part of it); a write that fails ends the process.
OutStream &write_raw(OutStream &s, const void *p, int64_t n) {
  brem_assert(n >= 0);
  const char *c = (const char *)p;
  int64_t off = 0;
  while (off < n) {
    // 10000 bytes go out as chunks of 4096, 4096 and 1808; n = 0 makes no write call.
    int64_t chunk = n - off < OUT_CHUNK ? n - off : OUT_CHUNK;
    int reason = 0;
    if (!write_whole(s.fd, c + off, chunk, &reason)) end_on_failed_write(s.fd, reason);
    off += chunk;
  }
  return s;
}

OutStream &write_cstring(OutStream &s, const char *c) {
  return write_raw(s, c, (int64_t)strlen(c));
}

OutStream &write_bytes(OutStream &s, ByteString b) {
  write_raw(s, b->data, b->length);
  release_bytes(b);
  return s;
}

OutStream &write_int(OutStream &s, int32_t n) {
  char buf[16];
  int len = snprintf(buf, sizeof buf, "%d", n);
  // The longest value, -2147483648, takes 11 characters and fits the buffer with its NUL.
  brem_assert(len > 0 && len < (int)sizeof buf);
  return write_raw(s, buf, len);
}

bool write_cstring_best_effort(OutStream &s, const char *c) {
  int reason = 0;
  // The failure reason is dropped; the caller learns only whether the whole text went out.
  return write_whole(s.fd, c, (int64_t)strlen(c), &reason);
}
