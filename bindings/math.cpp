// math.cpp - the math bindings.
#include "bindings/math.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bindings/convention.h"

namespace {

constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind R = ArgKind::Real;
constexpr ArgKind A = ArgKind::Address;

constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_R[] = {R};
constexpr ArgKind KINDS_RR[] = {R, R};
constexpr ArgKind KINDS_RI[] = {R, I};
constexpr ArgKind KINDS_RA[] = {R, A};

// A one-real binding: Z for a non-real, else the real f(x).
template <typename F> Value *real1(Value *out, Value call, F f) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_R)) return out;
  double x = binding_real(bc, 0);
  return finish_binding(bc, out, result_real(f(x)));
}

// A two-real binding: x tested before y; the real f(x, y).
template <typename F> Value *real2(Value *out, Value call, F f) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_RR)) return out;
  double x = binding_real(bc, 0);
  double y = binding_real(bc, 1);
  return finish_binding(bc, out, result_real(f(x, y)));
}

// A real and an integer (kinds KINDS_RI) or an address (KINDS_RA): x tested
// first; the real f(x, n), n the integer as a signed 64-bit value.
template <typename F>
Value *real_int(Value *out, Value call, F f, const ArgKind *kinds = KINDS_RI) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, kinds)) return out;
  double x = binding_real(bc, 0);
  int64_t n = binding_i64(bc, 1);
  return finish_binding(bc, out, result_real(f(x, n)));
}

// An integer absolute value of one hint: f(n) as a signed 64-bit value.
template <typename F> Value *int_abs(Value *out, Value call, F f) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int64_t n = binding_i64(bc, 0);
  return finish_binding(bc, out, result_i64(f(n)));
}

} // namespace

// ------------------------------------------------------------ integers

Value *bind_abs(Value *out, Value call) {
  return int_abs(out, call, [](int64_t n) {
    // Negation modulo 2^64: -2^63 negates to itself and stays.
    return n < 0 ? (int64_t)(0 - (uint64_t)n) : n;
  });
}

Value *bind_labs(Value *out, Value call) {
  return int_abs(out, call, [](int64_t n) {
    // The low 32 bits as a signed int, negated modulo 2^32 (-2^31 stays),
    // sign-extended.
    int32_t m = narrow_to_int(n);
    int32_t r = m < 0 ? (int32_t)(0 - (uint32_t)m) : m;
    return (int64_t)r;
  });
}

// ------------------------------------------------------------ one real

Value *bind_acos(Value *out, Value call) {
  return real1(out, call, [](double x) { return acos(x); });
}
Value *bind_asin(Value *out, Value call) {
  return real1(out, call, [](double x) { return asin(x); });
}
Value *bind_atan(Value *out, Value call) {
  return real1(out, call, [](double x) { return atan(x); });
}
Value *bind_ceil(Value *out, Value call) {
  return real1(out, call, [](double x) { return ceil(x); });
}
Value *bind_cos(Value *out, Value call) {
  return real1(out, call, [](double x) { return cos(x); });
}
Value *bind_cosh(Value *out, Value call) {
  return real1(out, call, [](double x) { return cosh(x); });
}
Value *bind_erf(Value *out, Value call) {
  return real1(out, call, [](double x) { return erf(x); });
}
Value *bind_erfc(Value *out, Value call) {
  return real1(out, call, [](double x) { return erfc(x); });
}
Value *bind_exp(Value *out, Value call) {
  return real1(out, call, [](double x) { return exp(x); });
}
Value *bind_floor(Value *out, Value call) {
  return real1(out, call, [](double x) { return floor(x); });
}
Value *bind_log(Value *out, Value call) {
  return real1(out, call, [](double x) { return log(x); });
}
Value *bind_sin(Value *out, Value call) {
  return real1(out, call, [](double x) { return sin(x); });
}
Value *bind_sinh(Value *out, Value call) {
  return real1(out, call, [](double x) { return sinh(x); });
}
Value *bind_tan(Value *out, Value call) {
  return real1(out, call, [](double x) { return tan(x); });
}
Value *bind_tanh(Value *out, Value call) {
  return real1(out, call, [](double x) { return tanh(x); });
}

Value *bind_fabs(Value *out, Value call) {
  return real1(out, call, [](double x) {
    // The sign bit cleared, nothing else touched: -0.0 gives +0.0 and a NaN
    // keeps its payload; errno is left alone.
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    bits &= ~(UINT64_C(1) << 63);
    double r;
    memcpy(&r, &bits, sizeof r);
    return r;
  });
}

Value *bind_sqrt(Value *out, Value call) {
  return real1(out, call, [](double x) {
    // A negative argument goes to the C function, which answers a NaN and
    // sets errno; every other one (zeros, positives, +inf, NaN) takes the
    // IEEE square root directly and leaves errno alone.
    if (0.0 > x) return sqrt(x);
    return __builtin_sqrt(x);
  });
}

// ------------------------------------------------------------ two reals

Value *bind_fmod(Value *out, Value call) {
  return real2(out, call, [](double x, double y) { return fmod(x, y); });
}
Value *bind_hypot(Value *out, Value call) {
  return real2(out, call, [](double x, double y) { return hypot(x, y); });
}
Value *bind_nextafter(Value *out, Value call) {
  return real2(out, call, [](double x, double y) { return nextafter(x, y); });
}
Value *bind_pow(Value *out, Value call) {
  return real2(out, call, [](double x, double y) { return pow(x, y); });
}

// ------------------------------------------------------------ a real and an integer

Value *bind_frexp(Value *out, Value call) {
  return real_int(out, call, [](double x, int64_t p) {
    int *cell = (int *)(uintptr_t)(uint64_t)p;
    if (!cell) {
      errno = EINVAL; // nowhere to store the exponent
      return 0.0;
    }
    return frexp(x, cell);
  }, KINDS_RA);
}

Value *bind_ldexp(Value *out, Value call) {
  return real_int(out, call, [](double x, int64_t e) {
    return ldexp(x, narrow_to_int(e));
  });
}

Value *bind_modf(Value *out, Value call) {
  return real_int(out, call, [](double x, int64_t p) {
    double *cell = (double *)(uintptr_t)(uint64_t)p;
    if (!cell) {
      errno = EINVAL; // nowhere to store the integral part
      return 0.0;
    }
    return modf(x, cell);
  }, KINDS_RA);
}
