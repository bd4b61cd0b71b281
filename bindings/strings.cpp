// strings.cpp - the string bindings.
#include "bindings/strings.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bindings/context.h"
#include "bindings/convention.h"

namespace {

constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind A = ArgKind::Address;
constexpr ArgKind T = ArgKind::Text;

constexpr ArgKind KINDS_T[] = {T};
constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_TI[] = {T, I};
constexpr ArgKind KINDS_TT[] = {T, T};
constexpr ArgKind KINDS_TTI[] = {T, T, I};
constexpr ArgKind KINDS_AT[] = {A, T};
constexpr ArgKind KINDS_AAI[] = {A, A, I};
constexpr ArgKind KINDS_ATI[] = {A, T, I};
constexpr ArgKind KINDS_ATA[] = {A, T, A};

// The answer of a comparison the C runtime refuses (its _NLSCMPERROR).
constexpr int32_t COMPARE_ERROR = INT32_MAX;

// The error result r of a call refused before it reached the C runtime:
// errno EINVAL.
template <typename R> R refuse(R r) {
  errno = EINVAL;
  return r;
}

// -1, 0 or 1 by the sign of d.
int32_t sign_of(int d) { return (d > 0) - (d < 0); }

// 'A' to 'Z' mapped to 'a' to 'z'; every other byte unchanged.
int fold_ascii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The difference of the first pair of folded bytes that differ within the
// first count bytes, or 0 when the strings agree there or up to a common
// NUL. Both strings are read only as far as the answer needs.
int32_t fold_compare(const char *left, const char *right, uint64_t count) {
  brem_assert(left != nullptr && right != nullptr);
  const unsigned char *a = (const unsigned char *)left;
  const unsigned char *b = (const unsigned char *)right;
  for (uint64_t i = 0; i < count; i++) {
    int x = fold_ascii(a[i]), y = fold_ascii(b[i]);
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

// A binding of two texts answering a comparison: cmp(left, right) when both
// addresses are non-null, else the comparison error.
template <typename Compare>
Value *compare_texts(Value *out, Value call, Compare cmp) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TT)) return out;
  const char *left = binding_text(bc, 0);
  const char *right = binding_text(bc, 1);
  int32_t r = left && right ? cmp(left, right) : refuse(COMPARE_ERROR);
  return finish_binding(bc, out, result_int(r));
}

// The same with a count: a count of 0 answers 0 without reading.
template <typename Compare>
Value *compare_texts_counted(Value *out, Value call, Compare cmp) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_TTI)) return out;
  const char *left = binding_text(bc, 0);
  const char *right = binding_text(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  int32_t r = 0;
  if (count != 0) r = left && right ? cmp(left, right, count) : refuse(COMPARE_ERROR);
  return finish_binding(bc, out, result_int(r));
}

// A binding of a text and a byte answering an address into the text.
template <typename Search>
Value *search_byte(Value *out, Value call, Search find) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TI)) return out;
  const char *s = binding_text(bc, 0);
  int byte = binding_int(bc, 1); // used as a char: its low 8 bits
  const char *r = s ? find(s, byte) : refuse<const char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

} // namespace

// ------------------------------------------------------------ lengths

Value *bind_strlen(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *s = binding_text(bc, 0);
  size_t r = s ? strlen(s) : refuse<size_t>(0);
  return finish_binding(bc, out, result_i64((int64_t)r));
}

Value *bind_strnlen(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TI)) return out;
  const char *s = binding_text(bc, 0);
  uint64_t limit = binding_u64(bc, 1);
  size_t r = 0;
  if (limit != 0) r = s ? strnlen(s, limit) : refuse<size_t>(0);
  return finish_binding(bc, out, result_i64((int64_t)r));
}

// ------------------------------------------------------------ comparisons

Value *bind_strcmp(Value *out, Value call) {
  return compare_texts(out, call, [](const char *a, const char *b) {
    return sign_of(strcmp(a, b)); // unsigned bytes, brought to -1, 0, 1
  });
}

Value *bind_strncmp(Value *out, Value call) {
  return compare_texts_counted(out, call, [](const char *a, const char *b, uint64_t n) {
    return sign_of(strncmp(a, b, n));
  });
}

Value *bind_strcasecmp(Value *out, Value call) {
  return compare_texts(out, call, [](const char *a, const char *b) {
    return fold_compare(a, b, UINT64_MAX);
  });
}

Value *bind_strncasecmp(Value *out, Value call) {
  return compare_texts_counted(out, call, fold_compare);
}

// ------------------------------------------------------------ search

Value *bind_strchr(Value *out, Value call) {
  return search_byte(out, call, [](const char *s, int c) { return strchr(s, c); });
}

Value *bind_strrchr(Value *out, Value call) {
  return search_byte(out, call, [](const char *s, int c) { return strrchr(s, c); });
}

Value *bind_strstr(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TT)) return out;
  const char *haystack = binding_text(bc, 0);
  const char *needle = binding_text(bc, 1);
  const char *r = haystack && needle ? strstr(haystack, needle) : refuse<const char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strpbrk(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TT)) return out;
  const char *s = binding_text(bc, 0);
  const char *set = binding_text(bc, 1);
  const char *r = s && set ? strpbrk(s, set) : refuse<const char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strspn(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TT)) return out;
  const char *s = binding_text(bc, 0);
  const char *set = binding_text(bc, 1);
  size_t r = s && set ? strspn(s, set) : refuse<size_t>(0);
  return finish_binding(bc, out, result_i64((int64_t)r));
}

// ------------------------------------------------------------ copying

Value *bind_strcpy(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AT)) return out;
  char *destination = (char *)binding_pointer(bc, 0);
  const char *source = binding_text(bc, 1);
  char *r = destination && source ? strcpy(destination, source) : refuse<char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strcat(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AT)) return out;
  char *destination = (char *)binding_pointer(bc, 0);
  const char *source = binding_text(bc, 1);
  char *r = destination && source ? strcat(destination, source) : refuse<char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strncpy(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_AAI)) return out;
  char *destination = (char *)binding_pointer(bc, 0);
  const char *source = (const char *)binding_pointer(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  char *r = destination;
  if (count != 0) {
    // strncpy writes all count bytes (NUL-filling after a short source),
    // so the destination range must not wrap.
    uint64_t end;
    if (!destination || !source ||
        __builtin_add_overflow((uint64_t)(uintptr_t)destination, count, &end))
      r = refuse<char *>(nullptr);
    else
      r = strncpy(destination, source, count);
  }
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strncat(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_ATI)) return out;
  char *destination = (char *)binding_pointer(bc, 0);
  const char *source = binding_text(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  char *r;
  if (!destination || (!source && count != 0))
    r = refuse<char *>(nullptr);
  else
    r = count != 0 ? strncat(destination, source, count) : destination;
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strdup(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *s = binding_text(bc, 0);
  char *r = s ? strdup(s) : refuse<char *>(nullptr); // 0 when memory runs out
  return finish_binding(bc, out, result_address(r));
}

// ------------------------------------------------------------ tokens

Value *bind_strtok(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AT)) return out;
  char *s = (char *)binding_pointer(bc, 0);
  const char *delimiters = binding_text(bc, 1);
  // The position to go on from when s is 0 is the context's.
  char *&position = binding_context().strtok_position;
  char *r;
  if (!delimiters || (!s && !position))
    r = refuse<char *>(nullptr);
  else
    r = strtok_r(s, delimiters, &position);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_strtok_r(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_ATA)) return out;
  char *s = (char *)binding_pointer(bc, 0);
  const char *delimiters = binding_text(bc, 1);
  void *cell = binding_pointer(bc, 2);
  char *r = nullptr;
  if (!delimiters || !cell) {
    r = refuse<char *>(nullptr);
  } else {
    // The cell may lie at any address: its pointer is read and written
    // byte-wise.
    char *position;
    memcpy(&position, cell, sizeof position);
    if (!s && !position) {
      r = refuse<char *>(nullptr);
    } else {
      r = strtok_r(s, delimiters, &position);
      memcpy(cell, &position, sizeof position);
    }
  }
  return finish_binding(bc, out, result_address(r));
}

// ------------------------------------------------------------ messages

Value *bind_strerror(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  // The message is copied into the context's one buffer, which the next
  // strerror call overwrites, as the C runtime's strerror does.
  char *buffer = binding_context().strerror_buffer;
  int saved = errno;
  const char *m = strerror_r(binding_int(bc, 0), buffer, BINDING_STRERROR_SIZE);
  if (m != buffer) snprintf(buffer, BINDING_STRERROR_SIZE, "%s", m);
  errno = saved;
  return finish_binding(bc, out, result_address(buffer));
}
