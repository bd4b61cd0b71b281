// convention.h - what every C library binding shares: taking the
// arguments off the call node, testing their kinds in argument order,
// converting them to C values, wrapping the C result as a value, and the
// small host layer that stands in for C runtime behaviour this host lacks.
//
// A binding runs six steps: take all arguments (take_binding_arguments),
// test them in order (binding_arguments_accept; the first failure answers
// the atom Z and nothing is called), convert (binding_int and friends),
// make one call, wrap the result (result_int and friends), and release
// what it took and then the call node (finish_binding). The BindingCall
// holds its own reference to every argument until finish_binding, so the
// bytes of a text argument stay in place while the C function reads or
// writes them.
//
// Argument kinds:
//   Integer   is_hint; read_hint, the signed 64-bit value modulo 2^64.
//   Text      post, zits or hint (is_address_like), a hint holding an
//             address as Address does; value_to_address: a post's first
//             data byte, a zits's own text with its brackets, a hint's
//             integer. Every atom text ends with a NUL.
//   Address   is_hint, holding 0 or an address an object can have (never
//             1 to 65535 nor 2^47 and above, runtime/address.h): every
//             pointer parameter into memory (buffers, records, cells,
//             strings given as integers); read_hint as a pointer. Streams,
//             directory streams and address lists are Integer arguments,
//             checked against their live sets instead.
//   Unsigned  is_hint and is_unsigned_number_form: "0", a text beginning
//             1 to 9, or K; read_hint as a size_t.
//   Real      an atom whose first byte is a blank; real_value.
// C int, unsigned int and long receive the low 32 bits of the 64-bit value
// (long is 32 bits wide in every binding, also on this host); pointers,
// size_t and time_t all 64.
//
// Ownership: take_binding_arguments consumes the call; finish_binding
// consumes the result, releases every argument and the call, writes one
// reference into *out and answers out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/node.h"

enum class ArgKind : uint8_t { Integer, Address, Text, Unsigned, Real };

constexpr int BINDING_MAX_ARITY = 7;

struct BindingCall {
  Value call;                     // the saturated call node (or name atom)
  int arity;                      // 0..BINDING_MAX_ARITY
  Value args[BINDING_MAX_ARITY];  // argument k + 1 at index k, one reference
};

// ------------------------------------------------------------ the steps

// Step 1: takes the arity arguments off call (consumed into bc): argument
// k of n is the argument part after n - k steps into function parts.
void take_binding_arguments(BindingCall &bc, Value call, int arity);

// Step 2: tests argument i by kinds[i] for i = 0, 1, ... and answers false
// at the first that fails, testing nothing after it.
bool binding_arguments_accept(const BindingCall &bc, const ArgKind *kinds);

// Whether v passes the test of kind (v kept).
bool argument_has_kind(Node *v, ArgKind kind);

// Steps 5 and 6: stores result (consumed) in *out, releases the arguments
// and then the call node; answers out.
Value *finish_binding(BindingCall &bc, Value *out, Value result);

// Steps 1, 2 and, on failure, 5 and 6 at once: takes the arguments and
// tests them; when one fails it finishes bc with Z and answers false.
bool begin_binding(BindingCall &bc, Value *out, Value call, int arity,
                   const ArgKind *kinds);

// ------------------------------------------------------------ conversions

// Argument i (0-based) of an accepted call, as its C value.
int64_t binding_i64(const BindingCall &bc, int i);  // Integer, Unsigned
uint64_t binding_u64(const BindingCall &bc, int i); // the same 64 bits
int32_t binding_int(const BindingCall &bc, int i);  // low 32 bits (int, long)
uint32_t binding_uint(const BindingCall &bc, int i); // low 32 bits
void *binding_pointer(const BindingCall &bc, int i); // Address (or Integer)
char *binding_text(const BindingCall &bc, int i);    // Text
double binding_real(const BindingCall &bc, int i);   // Real

// The low 32 bits of x in two's complement.
inline int32_t narrow_to_int(int64_t x) { return (int32_t)(uint32_t)(uint64_t)x; }

// ------------------------------------------------------------ results

Value result_int(int32_t x);         // int or long, sign-extended
Value result_uint(uint32_t x);       // unsigned 32 or 16 bits, zero-extended
Value result_i64(int64_t x);         // 64-bit integer, time_t, handle
Value result_address(const void *p); // pointer: null gives 0
Value result_unsigned(uint64_t x);   // 64-bit count answered unsigned
Value result_real(double x);
Value result_unit();                 // void functions: I
Value result_truth(bool t);          // K or H
Value result_z();                    // a wrong argument kind

// ------------------------------------------------------------ host layer
//
// Where this host's C runtime differs from the one the bindings are
// defined against, the difference is bridged here, in one place.

// The C streams the bindings may hand to the C runtime: the standard three
// and every stream a binding opened, until it is closed. A stream outside
// the set (unknown, closed, null) is refused by the bindings with their
// error result and errno EINVAL instead of reaching this host's C runtime,
// which would not check it.
void host_note_stream_opened(FILE *stream);
void host_note_stream_closed(FILE *stream);
bool host_stream_is_live(FILE *stream);
// The live stream at address a, or null (then errno is EINVAL).
FILE *host_live_stream(uint64_t a);
// Every live stream (the standard three among them), in no fixed order.
std::vector<FILE *> host_live_streams();

// setbuf gives a stream full buffering through exactly this many bytes.
constexpr int BINDING_STREAM_BUFFER_SIZE = 512;
// The largest name tmpnam writes, its NUL included.
constexpr int BINDING_TMPNAM_SIZE = 260;

// tmpnam: writes the name of a file that does not exist yet (at most
// BINDING_TMPNAM_SIZE bytes with its NUL) into buffer, or into one static
// buffer when buffer is null, and answers where it wrote; null when no
// free name was found.
char *host_tmpnam(char *buffer);

// ftell with a 32-bit long: a position past 2^31 - 1 gives -1 with errno
// EOVERFLOW instead of a truncated number.
int32_t host_ftell32(FILE *stream);
// fgetpos / fsetpos over a position cell holding an 8-byte byte offset:
// 0, or -1 with errno set.
int host_fgetpos8(FILE *stream, void *cell);
int host_fsetpos8(FILE *stream, const void *cell);
