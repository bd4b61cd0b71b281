// charnames.cpp - the character code table, the generated bracket names and
// the CharNameTable.
#include "runtime/charnames.h"

#include <cstdlib>
#include <cstring>

#include "runtime/internal_failure.h"
#include "runtime/word_math.h"

// Class digit of each position: '2' 0..52, '3' 53..144, '1' 145..238,
// '2' 239..245, '3' 246..247, '2' 248..255.
static char position_class(int i) {
  if (i <= 52) return '2';
  if (i <= 144) return '3';
  if (i <= 238) return '1';
  if (i <= 245) return '2';
  if (i <= 247) return '3';
  return '2';
}

// Character of each position (the letters in the order "...qrust...wzxy").
static const char POSITION_CHARS[] =
    "0123456789ABCDEFGHIJKLMNOPQRUSTVWZXY~!@#$%^&*<>-|+/=_"
    "_abcdefghijklmnopqrustvwzxy0123456789ABCDEFGHIJKLMNOPQRUSTVWZXY"
    "~!@#$%^&*<>-|+/=\\.`'\":;?(){},"
    "_abcdefghijklmnopqrustvwzxy0123456789ABCDEFGHIJKLMNOPQRUSTVWZXY"
    "~!@#$%^&*<>-|+/=\\.`'\":;?(){},[]"
    "[](){},[]\\.`'\":;?";
static_assert(sizeof POSITION_CHARS == 257, "256 positions");

// Class-2 code of a character, or -1 when it has none.
static int class2_code(uint8_t c) {
  if (c == 'J' || c == 'j') return 0;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= '0' && c <= '9') return 151 + (c - '0');
  switch (c) {
  case ',': return 10;
  case '(': return 27;
  case ')': return 28;
  case '{': return 29;
  case '}': return 30;
  case '[': return 31;
  case '_': return 32;
  case ']': return 255;
  default: break;
  }
  const char *p = strchr("~!@#$%^&*<>-|+/=", c);
  if (c && p) return 127 + (int)(p - "~!@#$%^&*<>-|+/=");
  p = strchr("\\.`'\":;?", c);
  if (c && p) return 143 + (int)(p - "\\.`'\":;?");
  return -1;
}

uint8_t char_code(int char_class, uint8_t character) {
  if (character == ' ' || character == '\n' || char_class == 3)
    return character;
  if (char_class == 1) return (uint8_t)(character + 128);
  if (char_class == 2) {
    int code = class2_code(character);
    if (code >= 0) return (uint8_t)code;
  }
  redv_fail("nopqchar");
}

static NameTextMap *name_table = nullptr;

void destroy_char_name_table() {
  if (!name_table) return;
  free_name_text_map(*name_table);
  delete name_table;
  name_table = nullptr;
}

NameTextMap &char_name_table() {
  if (!name_table) {
    name_table = new NameTextMap;
    atexit(destroy_char_name_table);
  }
  if (name_table->empty()) {
    for (int i = 0; i < 256; i++) {
      uint8_t c = char_code(position_class(i) - '0', (uint8_t)POSITION_CHARS[i]);
      if (c == '[' || c == ']') continue;
      ByteString name = make_bracket_name((uint64_t)i + 145);
      ByteString one = make_bytes_of_char(c);
      assign_bytes(name_text_map_find_or_insert(*name_table, share_bytes(name)),
                   one);
      assign_bytes(name_text_map_find_or_insert(*name_table, one), name);
      release_bytes(name);
    }
  }
  return *name_table;
}

int char_name_code(const uint8_t *p, int64_t n) {
  if (n < CHAR_NAME_MIN_LENGTH || n > CHAR_NAME_MAX_LENGTH) return -1;
  // A borrowed record: the lookup neither keeps nor releases it.
  ByteRecord probe{n, const_cast<uint8_t *>(p), 1};
  NameTextMap &table = char_name_table();
  auto it = table.find(&probe);
  if (it == table.end()) return -1;
  return it->second->data[0];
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
