// message_text.cpp - shortening, abbreviation and escaping of message
// texts (see message_text.h).
//
// The abbreviations copy a prefix of their text while they keep a stack of
// the brackets it leaves open; with L bytes copied and n brackets open,
// L + n never passes 72, so the prefix and its closers fit in 72 bytes.
// Inside an open '[' only square brackets count, as in a bracket text.
#include "runtime/message_text.h"

#include <cstdio>

#include "runtime/rope.h"


namespace {

constexpr int64_t MESSAGE_LIMIT = 72;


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

ByteString format_int(int64_t n) {
  char buf[98];
  snprintf(buf, sizeof buf, "%lli", (long long)n);
  return make_bytes(buf);
}
