// strings.h - the string bindings: the C library's functions on
// NUL-terminated byte strings (length, comparison, search, copying and
// appending, duplication, tokens, error messages).
//
// A string that a binding only reads is a text argument: a post's bytes
// after its length prefix, a bracket text with its brackets, or an integer
// taken as an address, read in place up to its first NUL. Every string
// that a binding writes into or splits (destinations, the string of strtok
// and strtok_r, and the source of strncpy) lies at an integer address: a
// text value there answers Z. Counts are all 64 bits of the integer; a
// byte to search for is the low 32 bits of a C int, used as a char.
//
// strcmp, strncmp answer exactly -1, 0 or 1; strcasecmp and strncasecmp
// answer the difference of the first differing bytes after mapping 'A' to
// 'Z' to lower case (the "C" locale), left minus right.
//
// A null address where the C function would read or write through it
// gives the function's error result with errno EINVAL and no call: 0 for
// an answer that is an address or a length, INT32_MAX (the C runtime's
// comparison error value) for a comparison. So does a strncpy whose
// destination plus count passes the end of the address space, and a strtok
// or strtok_r given 0 with no position left to go on from.
//
// strtok keeps its position between calls in the binding context (one per
// thread, as the C runtime keeps it, and a fresh one for `shut`, see
// context.h); strtok_r keeps it in the program's 8-byte save cell.
// strerror answers the address of the context's one message buffer, which
// holds a copy of the host's message and the next strerror call
// overwrites: two calls answer the same address.
//
// Every handler follows the six binding steps of convention.h.
#pragma once

#include "runtime/node.h"

Value *bind_strlen(Value *out, Value call);      // string
Value *bind_strnlen(Value *out, Value call);     // string, limit
Value *bind_strcmp(Value *out, Value call);      // left, right
Value *bind_strncmp(Value *out, Value call);     // left, right, count
Value *bind_strcasecmp(Value *out, Value call);  // left, right
Value *bind_strncasecmp(Value *out, Value call); // left, right, count
Value *bind_strchr(Value *out, Value call);      // string, byte
Value *bind_strrchr(Value *out, Value call);     // string, byte
Value *bind_strstr(Value *out, Value call);      // haystack, needle
Value *bind_strpbrk(Value *out, Value call);     // string, set
Value *bind_strspn(Value *out, Value call);      // string, set
Value *bind_strcpy(Value *out, Value call);      // destination address, source
Value *bind_strcat(Value *out, Value call);      // destination address, source
Value *bind_strncpy(Value *out, Value call);     // destination, source addresses, count
Value *bind_strncat(Value *out, Value call);     // destination address, source, count
Value *bind_strdup(Value *out, Value call);      // string
Value *bind_strtok(Value *out, Value call);      // string address or 0, delimiters
Value *bind_strtok_r(Value *out, Value call);    // string address or 0, delimiters, save cell
Value *bind_strerror(Value *out, Value call);    // error number
