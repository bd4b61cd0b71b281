// text.cpp - message texts, internal failures, the debug log and small
// number functions.
//
// The abbreviations copy a prefix of their text while they keep a stack of
// the brackets it leaves open; with L bytes copied and n brackets open,
// L + n never passes 72, so the prefix and its closers fit in 72 bytes.
// Inside an open '[' only square brackets count, as in a bracket text.
#include "runtime/text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/out_stream.h"
#include "runtime/rope.h"


namespace {

constexpr int64_t MESSAGE_LIMIT = 72;


ByteString rope_buffer_finish(RopeBuffer &b) {
  rope_buffer_flush(b);
  ByteString r = flatten_rope(b.rope);
  free_rope(b.rope);
  b.rope = nullptr;
  return r;
}

uint8_t closer_of(uint8_t opener) {
  return opener == '(' ? ')' : opener == '{' ? '}' : ']';
}

// The shared procedure of the two abbreviations; with braces false, '{'
// and '}' are ordinary bytes.
ByteString abbreviate(ByteString text, bool braces) {
  uint8_t out[MESSAGE_LIMIT];
  uint8_t open[MESSAGE_LIMIT]; // open brackets, innermost last
  int64_t L = 0, n = 0;
  for (int64_t i = 0; i < text->length; i++) {
    uint8_t c = text->data[i];
    if (L + n == MESSAGE_LIMIT) break;
    bool in_zits = n > 0 && open[n - 1] == '[';
    bool is_opener = c == '[' || (!in_zits && (c == '(' || (braces && c == '{')));
    if (is_opener) {
      if (L + n == MESSAGE_LIMIT - 1) break;
      open[n++] = c;
    } else if (in_zits) {
      if (c == ']') n--;
    } else if (n > 0 && (c == ')' || (braces && c == '}'))) {
      // Outside a bracket text the innermost is '(' or '{'; either closer
      // closes it.
      n--;
    }
    out[L++] = c;
  }
  release_bytes(text);
  while (n > 0) out[L++] = closer_of(open[--n]);
  return make_bytes_from(out, L);
}

char hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }

} // namespace

// Length 5 gets " \"" appended; up to 72 bytes stay; longer texts keep 69
// bytes and "...".
ByteString shorten_text(ByteString text) {
  int64_t L = text->length;
  if (L == 5) {
    ByteString r = concat_bytes(text, make_bytes(" \""));
    release_bytes(text);
    return r;
  }
  if (L <= MESSAGE_LIMIT) return text;
  ByteString r = slice_bytes(text, 0, MESSAGE_LIMIT - 3);
  release_bytes(text);
  append_cstring(r, "...");
  return r;
}

ByteString abbreviate_balanced(ByteString text) {
  return abbreviate(text, true);
}

ByteString abbreviate_without_braces(ByteString text) {
  return abbreviate(text, false);
}

// '[', ']', 0x7F, control bytes and bytes from 0x80 up become "[XX]".
ByteString escape_bytes(ByteString text) {
  RopeBuffer b;
  rope_buffer_start(b);
  for (int64_t i = 0; i < text->length; i++) {
    uint8_t c = text->data[i];
    if (c == '[' || c == ']' || c < 0x20 || c >= 0x7F) {
      rope_buffer_byte(b, '[');
      rope_buffer_byte(b, (uint8_t)hex_digit(c >> 4));
      rope_buffer_byte(b, (uint8_t)hex_digit(c));
      rope_buffer_byte(b, ']');
    } else {
      rope_buffer_byte(b, c);
    }
  }
  release_bytes(text);
  return rope_buffer_finish(b);
}

void redv_fail_at(const char *code, const char *file, int line) {
  brem_assert(code != nullptr);
  // Whether or not standard output takes the line, the assertion follows.
  write_cstring_best_effort(stdout_stream, "REDVFAIL: ") &&
      write_cstring_best_effort(stdout_stream, code) &&
      write_cstring_best_effort(stdout_stream, "\n");
  assertion_failed(file, line);
}

// Contract: the line ends in "\n" (checked after the write). The log is
// best effort: a missing directory, a file that does not open, a failing
// write or close leave the caller's computation alone.
void append_debug_log(ByteString line) {
  (void)mkdir("/tmp", 01777);
  append_log_line("/tmp/both.bug", line);
}

// Anyone may put something at the log's path in a world-writable folder:
// the open must not wait for a FIFO's reader, and nothing but a regular
// file is written.
void append_log_line(const char *path, ByteString line) {
  brem_assert(path != nullptr);
  int saved_errno = errno; // the log's failures never reach the program
  int fd = open(path,
                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                0644);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    (void)close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    const uint8_t *p = line->data;
    int64_t left = line->length;
    while (left > 0) {
      ssize_t w = ::write(fd, p, (size_t)left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      p += w;
      left -= w;
    }
    (void)close(fd);
  }
  errno = saved_errno;
  bool ends_in_newline = line->length > 0 && line->data[line->length - 1] == '\n';
  release_bytes(line);
  brem_assert(ends_in_newline);
}

ByteString format_int(int64_t n) {
  char buf[98];
  snprintf(buf, sizeof buf, "%lli", (long long)n);
  return make_bytes(buf);
}

// bit_length(0) = 0, else bit_length(n / 2) + 1 with division toward zero.
int bit_length(int64_t n) {
  int bits = 0;
  while (n != 0) {
    n /= 2;
    bits++;
  }
  return bits;
}

// Contract: n < 677. Name(0) = "[]"; for n >= 1, with r = isqrt(n - 1) and
// d = n - 1 - r*r, (x, y) = (d/2, r) for even d, (r, (d-1)/2) for odd d,
// and Name(n) = "[" Name(x) Name(y)[1..]. Both x and y are at most
// isqrt(n - 1), so the recursion is at most five calls deep.
ByteString make_bracket_name(uint64_t n) {
  brem_assert(n < 677);
  if (n == 0) return make_bytes("[]");
  uint64_t r = integer_sqrt(n - 1);
  uint64_t d = n - 1 - r * r;
  uint64_t x, y;
  if (d % 2 == 0) {
    x = d / 2;
    y = r;
  } else {
    x = r;
    y = (d - 1) / 2;
  }
  ByteString name = make_bytes("[");
  append_bytes(name, make_bracket_name(x));
  ByteString tail = make_bracket_name(y);
  append_bytes(name, slice_bytes(tail, 1, tail->length - 1));
  release_bytes(tail);
  return name;
}

// Binary search for the largest lo with lo * lo <= n. The upper end starts
// at min(n, 2^32 - 1) + 1 and the square is tested by division, so every
// 64-bit n is served without overflow.
uint64_t integer_sqrt(uint64_t n) {
  uint64_t lo = 0;
  uint64_t hi = (n < 0xFFFFFFFFull ? n : 0xFFFFFFFFull) + 1;
  while (lo != hi - 1) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (mid > n / mid)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// Contract: 0 <= n <= 63.
uint64_t set_word_bit(int64_t n, int flag, uint64_t word) {
  brem_assert(n >= 0);
  brem_assert(n <= 63);
  uint64_t bit = uint64_t(1) << n;
  return flag ? word | bit : word & ~bit;
}
