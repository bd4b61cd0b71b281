// names.cpp - the name classes; see names.h.
#include "language/names.h"

#include <cstring>

bool is_operator_char(uint8_t c) {
  // strchr also finds the terminating NUL of its string, so without the zero test byte 0 would
  // count as an operator.
  return c != 0 && strchr("{,}~!@#$%^&*<>-|+/=\\.`'\":;?", c) != nullptr;
}

static bool is_lower_byte(uint8_t c) {
  return c == '_' || (c >= 'a' && c <= 'z');
}

bool is_lower_name_bytes(const uint8_t *p, int64_t n) {
  // The loop below would accept an empty range, as it finds no bad byte in it.
  if (n <= 0) return false;
  for (int64_t i = 0; i < n; i++)
    if (!is_lower_byte(p[i])) return false;
  return true;
}

bool is_local_name_bytes(const uint8_t *p, int64_t n) {
  return n == 1 && p[0] >= 'a' && p[0] <= 'z';
}

bool is_global_name_bytes(const uint8_t *p, int64_t n) {
  if (n <= 0) return false;
  uint8_t c = p[0];
  // A lower first byte decides for the whole range: "ab" passes, "a1" fails at its second byte.
  if (c == '_' || (c >= 'a' && c <= 'z')) return is_lower_name_bytes(p, n);
  if (n != 1) return false;
  return (c >= 1 && c <= 31) || (c >= 'A' && c <= 'Z') || c >= 127 ||
         is_operator_char(c);
}

bool is_global_name(ByteString name) {
  // The answer is taken before the release, since the bytes may go with the last reference.
  bool r = is_global_name_bytes(name->data, name->length);
  release_bytes(name);
  return r;
}

void require_global_name(ByteString name) { brem_assert(is_global_name(name)); }

bool is_definable_name_bytes(const uint8_t *p, int64_t n) {
  if (is_lower_name_bytes(p, n)) return true;
  if (n == 1) {
    uint8_t c = p[0];
    return (c >= 1 && c <= 31) || (c >= 'A' && c <= 'Z') || c >= 127;
  }
  // A bare "+" fails here though it is a global name; only "[+]" can be defined.
  return n == 3 && p[0] == '[' && p[2] == ']' && is_operator_char(p[1]);
}

bool is_lower_name(ByteString name) {
  bool r = is_lower_name_bytes(name->data, name->length);
  release_bytes(name);
  return r;
}

bool is_local_name(ByteString name) {
  bool r = is_local_name_bytes(name->data, name->length);
  release_bytes(name);
  return r;
}

bool is_definable_name(ByteString name) {
  bool r = is_definable_name_bytes(name->data, name->length);
  release_bytes(name);
  return r;
}

ByteString normalize_name(ByteString name) {
  brem_assert(is_definable_name_bytes(name->data, name->length));
  if (name->length == 3 && name->data[0] == '[') {
    // "[c]" -> "c"
    ByteString key = make_bytes_of_char(name->data[1]);
    // The key already holds its own copy of the middle byte, so the bracketed text can go.
    release_bytes(name);
    return key;
  }
  // The caller's reference passes straight through, hence no release on this path.
  return name;
}
