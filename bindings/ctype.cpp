// ctype.cpp - the character class and number parsing bindings.
#include "bindings/ctype.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bindings/convention.h"

namespace {

constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind T = ArgKind::Text;
constexpr ArgKind A = ArgKind::Address;

constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_T[] = {T};
constexpr ArgKind KINDS_TA[] = {T, A};
constexpr ArgKind KINDS_TAI[] = {T, A, I};

// ------------------------------------------------------------ characters

// Whether c is one of the characters that a class of the "C" locale can
// hold.
bool is_ascii_char(int32_t c) { return c >= 0 && c <= 127; }

// A class test of one character: K when test(c) holds for an ASCII c.
Value *class_test(Value *out, Value call, int (*test)(int)) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int32_t c = binding_int(bc, 0);
  bool t = is_ascii_char(c) && test(c) != 0;
  return finish_binding(bc, out, result_truth(t));
}

// A case mapping of one character: map(c) for an ASCII c, else c itself.
Value *case_map(Value *out, Value call, int (*map)(int)) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int32_t c = binding_int(bc, 0);
  int32_t r = is_ascii_char(c) ? map(c) : c;
  return finish_binding(bc, out, result_int(r));
}

// ------------------------------------------------------------ numbers

// The bases the integer conversions accept.
bool base_valid(int32_t base) { return base == 0 || (base >= 2 && base <= 36); }

// Stores end (the address just past the characters used) in the end cell,
// when there is one; the cell may lie at any address.
void store_end(void *cell, const char *end) {
  if (cell) memcpy(cell, &end, sizeof end);
}

// The 64-bit value of s in base (valid, s non-null) by the host's
// strtoll, which shares the C grammar of strtol; *saturated tells whether
// it passed the 64-bit range. errno is left as it was.
int64_t parse_wide(const char *s, char **end, int32_t base, bool *saturated) {
  brem_assert(s != nullptr && base_valid(base));
  int saved = errno;
  errno = 0;
  long long v = strtoll(s, end, base);
  *saturated = errno == ERANGE;
  errno = saved;
  return v;
}

// strtol with a 32-bit long: the nearer bound and errno ERANGE outside
// -2^31 to 2^31 - 1; 0 with errno EINVAL for a bad base or a null text.
int32_t strtol32(const char *s, void *cell, int32_t base) {
  if (!s || !base_valid(base)) {
    store_end(cell, s);
    errno = EINVAL;
    return 0;
  }
  char *end;
  bool saturated;
  int64_t v = parse_wide(s, &end, base, &saturated);
  store_end(cell, end);
  if (saturated || v > INT32_MAX || v < INT32_MIN) {
    errno = ERANGE;
    return v < 0 ? INT32_MIN : INT32_MAX;
  }
  return (int32_t)v;
}

// strtoul with a 32-bit unsigned long: 2^32 - 1 and errno ERANGE when the
// magnitude passes 2^32 - 1; a leading minus negates modulo 2^32.
uint32_t strtoul32(const char *s, void *cell, int32_t base) {
  if (!s || !base_valid(base)) {
    store_end(cell, s);
    errno = EINVAL;
    return 0;
  }
  char *end;
  bool saturated;
  int64_t v = parse_wide(s, &end, base, &saturated);
  store_end(cell, end);
  // |v| fits 32 bits: -m gives 2^32 - m; v at either 64-bit bound has
  // saturated.
  if (saturated || v > (int64_t)UINT32_MAX || v < -(int64_t)UINT32_MAX) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  return (uint32_t)(uint64_t)v;
}

// strtod: 0.0 with errno EINVAL for a null text.
double strtod_checked(const char *s, void *cell) {
  if (!s) {
    store_end(cell, s);
    errno = EINVAL;
    return 0.0;
  }
  char *end;
  double d = strtod(s, &end);
  store_end(cell, end);
  return d;
}

} // namespace

// ------------------------------------------------------------ class tests

Value *bind_isalnum(Value *out, Value call) { return class_test(out, call, isalnum); }
Value *bind_isalpha(Value *out, Value call) { return class_test(out, call, isalpha); }
Value *bind_isblank(Value *out, Value call) { return class_test(out, call, isblank); }
Value *bind_isdigit(Value *out, Value call) { return class_test(out, call, isdigit); }
Value *bind_isgraph(Value *out, Value call) { return class_test(out, call, isgraph); }
Value *bind_islower(Value *out, Value call) { return class_test(out, call, islower); }
Value *bind_isprint(Value *out, Value call) { return class_test(out, call, isprint); }
Value *bind_ispunct(Value *out, Value call) { return class_test(out, call, ispunct); }
Value *bind_isspace(Value *out, Value call) { return class_test(out, call, isspace); }
Value *bind_isupper(Value *out, Value call) { return class_test(out, call, isupper); }

Value *bind_isascii(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  bool t = binding_uint(bc, 0) < 128; // the low 32 bits, unsigned
  return finish_binding(bc, out, result_truth(t));
}

Value *bind_toascii(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int32_t r = binding_int(bc, 0) & 127;
  return finish_binding(bc, out, result_int(r));
}

Value *bind_tolower(Value *out, Value call) { return case_map(out, call, tolower); }
Value *bind_toupper(Value *out, Value call) { return case_map(out, call, toupper); }

// ------------------------------------------------------------ numbers

Value *bind_atof(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  double d = strtod_checked(binding_text(bc, 0), nullptr);
  return finish_binding(bc, out, result_real(d));
}

Value *bind_atoi(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  int32_t r = strtol32(binding_text(bc, 0), nullptr, 10);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_strtod(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TA)) return out;
  const char *s = binding_text(bc, 0);
  void *cell = binding_pointer(bc, 1);
  double d = strtod_checked(s, cell);
  return finish_binding(bc, out, result_real(d));
}

Value *bind_strtol(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_TAI)) return out;
  const char *s = binding_text(bc, 0);
  void *cell = binding_pointer(bc, 1);
  int32_t base = binding_int(bc, 2);
  int32_t r = strtol32(s, cell, base);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_strtoul(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_TAI)) return out;
  const char *s = binding_text(bc, 0);
  void *cell = binding_pointer(bc, 1);
  int32_t base = binding_int(bc, 2);
  uint32_t r = strtoul32(s, cell, base);
  return finish_binding(bc, out, result_uint(r));
}
