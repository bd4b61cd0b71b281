// math.h - the math bindings: the C runtime's floating-point functions on
// reals, and the two integer absolute values.
//
// A real argument is a real atom (a blank and the eight bytes of a double)
// and nothing else: a hint, a numb or a text answers Z, with no promotion.
// Results are new reals carrying the double exactly, infinities and NaNs
// included; errno is left as the C function leaves it.
//
// frexp and modf store through the address given as their second argument
// (4 bytes of int and 8 bytes of double); a null address stores nothing
// and answers 0.0 with errno EINVAL. ldexp takes the low 32 bits of its
// integer exponent. abs works on the signed 64-bit value, labs on its low
// 32 bits; the most negative value of each width stays as it is.
//
// Every handler follows the six binding steps of convention.h.
#pragma once

#include "runtime/node.h"

Value *bind_abs(Value *out, Value call);       // hint
Value *bind_labs(Value *out, Value call);      // hint, low 32 bits
Value *bind_acos(Value *out, Value call);      // real
Value *bind_asin(Value *out, Value call);      // real
Value *bind_atan(Value *out, Value call);      // real
Value *bind_ceil(Value *out, Value call);      // real
Value *bind_cos(Value *out, Value call);       // real
Value *bind_cosh(Value *out, Value call);      // real
Value *bind_erf(Value *out, Value call);       // real
Value *bind_erfc(Value *out, Value call);      // real
Value *bind_exp(Value *out, Value call);       // real
Value *bind_fabs(Value *out, Value call);      // real: sign bit cleared
Value *bind_floor(Value *out, Value call);     // real
Value *bind_log(Value *out, Value call);       // real
Value *bind_sin(Value *out, Value call);       // real
Value *bind_sinh(Value *out, Value call);      // real
Value *bind_sqrt(Value *out, Value call);      // real
Value *bind_tan(Value *out, Value call);       // real
Value *bind_tanh(Value *out, Value call);      // real
Value *bind_fmod(Value *out, Value call);      // real, real
Value *bind_hypot(Value *out, Value call);     // real, real
Value *bind_nextafter(Value *out, Value call); // real, real
Value *bind_pow(Value *out, Value call);       // real, real
Value *bind_frexp(Value *out, Value call);     // real, int cell address
Value *bind_ldexp(Value *out, Value call);     // real, exponent (int)
Value *bind_modf(Value *out, Value call);      // real, double cell address
