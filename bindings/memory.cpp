// memory.cpp - the memory bindings.
#include "bindings/memory.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bindings/convention.h"

namespace {

constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind A = ArgKind::Address;

constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_II[] = {I, I};
constexpr ArgKind KINDS_A[] = {A};
constexpr ArgKind KINDS_AI[] = {A, I};
constexpr ArgKind KINDS_AII[] = {A, I, I};
constexpr ArgKind KINDS_AAI[] = {A, A, I};

// The answer of a comparison the C runtime refuses (its _NLSCMPERROR).
constexpr int32_t COMPARE_ERROR = INT32_MAX;

// Whether the count bytes at p may be handed to the C runtime: an empty
// range always may; a non-empty one needs a non-null address and must not
// wrap past the end of the address space. When not, errno is EINVAL.
bool range_usable(const void *p, uint64_t count) {
  uint64_t end;
  if (count == 0) return true;
  if (p != nullptr && !__builtin_add_overflow((uint64_t)(uintptr_t)p, count, &end))
    return true;
  errno = EINVAL;
  return false;
}

// Whether the heap may be asked for size bytes: not above PTRDIFF_MAX, the
// most any block can hold. When not, errno is ENOMEM.
bool size_servable(uint64_t size) {
  if (size <= (uint64_t)PTRDIFF_MAX) return true;
  errno = ENOMEM;
  return false;
}

} // namespace

// ------------------------------------------------------------ blocks

Value *bind_malloc(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  uint64_t size = binding_u64(bc, 0);
  void *p = size_servable(size) ? malloc(size) : nullptr;
  return finish_binding(bc, out, result_address(p));
}

Value *bind_calloc(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_II)) return out;
  uint64_t count = binding_u64(bc, 0);
  uint64_t size = binding_u64(bc, 1);
  uint64_t total;
  void *p = nullptr;
  if (__builtin_mul_overflow(count, size, &total))
    errno = EINVAL; // count x size passes 2^64
  else if (size_servable(total))
    p = calloc(count, size);
  return finish_binding(bc, out, result_address(p));
}

Value *bind_realloc(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AI)) return out;
  void *block = binding_pointer(bc, 0);
  uint64_t size = binding_u64(bc, 1);
  // A refused request leaves the old block in place, still the program's.
  void *p = size_servable(size) ? realloc(block, size) : nullptr;
  return finish_binding(bc, out, result_address(p));
}

Value *bind_free(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_A)) return out;
  free(binding_pointer(bc, 0)); // free(0) does nothing
  return finish_binding(bc, out, result_unit());
}

// ------------------------------------------------------------ byte blocks

Value *bind_memchr(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_AII)) return out;
  const void *block = binding_pointer(bc, 0);
  int byte = binding_int(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  const void *r = nullptr;
  if (count != 0 && range_usable(block, count)) r = memchr(block, byte, count);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_memcmp(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_AAI)) return out;
  const void *left = binding_pointer(bc, 0);
  const void *right = binding_pointer(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  int32_t r = 0;
  if (count != 0) {
    if (range_usable(left, count) && range_usable(right, count)) {
      // memcmp compares unsigned bytes; its answer is brought to -1, 0, 1.
      int d = memcmp(left, right, count);
      r = (d > 0) - (d < 0);
    } else {
      r = COMPARE_ERROR;
    }
  }
  return finish_binding(bc, out, result_int(r));
}

Value *bind_memcpy(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_AAI)) return out;
  void *destination = binding_pointer(bc, 0);
  const void *source = binding_pointer(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  void *r = destination;
  if (range_usable(destination, count) && range_usable(source, count)) {
    // Both names copy through memmove, so overlapping ranges come out right.
    if (count != 0) memmove(destination, source, count);
  } else {
    r = nullptr;
  }
  return finish_binding(bc, out, result_address(r));
}

Value *bind_memset(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_AII)) return out;
  void *block = binding_pointer(bc, 0);
  int byte = binding_int(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  void *r = block;
  if (!range_usable(block, count))
    r = nullptr;
  else if (count != 0)
    memset(block, byte, count); // the low 8 bits of byte
  return finish_binding(bc, out, result_address(r));
}

Value *bind_bzero(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AI)) return out;
  void *block = binding_pointer(bc, 0);
  int64_t count = binding_i64(bc, 1);
  if (count < 0) return finish_binding(bc, out, result_z());
  if (count > 0 && range_usable(block, (uint64_t)count)) memset(block, 0, (size_t)count);
  return finish_binding(bc, out, result_unit());
}
