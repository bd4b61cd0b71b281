// timeproc.h - the time and process bindings: calendar time, the random
// generator, the environment and command interpreter, signals, errno and
// the two early ends of the process.
//
// Records travel as integers holding raw addresses. A time_t cell is 8
// bytes holding a signed 64-bit count of seconds since 1970-01-01 UTC;
// every time function works on 64-bit times. A struct tm record is, as the
// bindings read and write it, nine 32-bit ints at offsets 0, 4, ... 32:
// tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday,
// tm_isdst (36 bytes). asctime, mktime and strftime read only those 36
// bytes of the program's record and mktime writes back only those, so a
// record of 36 bytes is enough; this host's own struct tm is longer, and
// its further fields (the zone) are filled in from the local zone inside
// the bindings. gmtime and localtime answer the address of one host record
// per binding context, whose first 36 bytes are the nine ints; asctime and
// ctime answer the address of one 26-byte text buffer per context. Each is
// overwritten by the next call that fills it.
//
// A null cell or record address (time excepted, which takes 0 for "no
// cell") gives the function's error result with errno EINVAL, and so does
// an asctime record whose printed fields lie outside their ranges or whose
// year has other than four digits, so that the text is always the 26-byte
// form "Www Mmm dd hh:mm:ss yyyy\n". difftime of a negative time answers
// 0.0 with errno EINVAL. strftime works in the C locale, where %c is "%x
// %X" (month/day/two-digit year, a blank, 24-hour time).
//
// The random generator keeps one 32-bit state per binding context (one per
// thread, and a fresh one for `shut`, see context.h), 1 until srand:
// rand steps it to state * 214013 + 2531011 (mod 2^32) and answers bits 16
// to 30, 0 to 32767. system answers the command's exit status (128 plus
// the signal number when a signal ended it; -1 when no command could be
// run; for the address 0, whether a command interpreter is there). raise
// knows the numbers 2, 4, 6, 8, 11 and 15 (interrupt, illegal instruction,
// abort, floating-point fault, segment violation, termination) and raises
// the host's signal of each; any other number, after narrowing to 32 bits,
// answers -1 with errno EINVAL and raises nothing. Raising the interrupt
// signal (2) runs the interrupt handler's work before it returns, so it
// ends the process (raise calls interrupt_after_raise, which the language
// layer sets when it installs its handler). exit ends the process through
// the C runtime's exit with the low 32 bits of its integer (the exit-time
// destruction of the tables runs, buffered C streams are flushed); abort
// ends it at once. Neither returns, but exit of a non-integer answers Z.
//
// Every handler follows the six binding steps of convention.h.
#pragma once

#include <cstdint>

#include "runtime/node.h"

Value *bind_time(Value *out, Value call);      // time_t cell or 0
Value *bind_localtime(Value *out, Value call); // time_t cell
Value *bind_gmtime(Value *out, Value call);    // time_t cell
Value *bind_mktime(Value *out, Value call);    // struct tm record
Value *bind_asctime(Value *out, Value call);   // struct tm record
Value *bind_ctime(Value *out, Value call);     // time_t cell
Value *bind_difftime(Value *out, Value call);  // later time, earlier time
// buffer, size, format (text), struct tm record
Value *bind_strftime(Value *out, Value call);
Value *bind_rand(Value *out, Value call);
Value *bind_srand(Value *out, Value call);     // seed (low 32 bits)
Value *bind_getenv(Value *out, Value call);    // name (text)
Value *bind_system(Value *out, Value call);    // command (text)
Value *bind_raise(Value *out, Value call);     // signal number
Value *bind_errno(Value *out, Value call);
Value *bind_perror(Value *out, Value call);    // prefix (text)
Value *bind_exit(Value *out, Value call);      // status (low 32 bits)
Value *bind_abort(Value *out, Value call);

// The interrupt handler's work, which raise runs after raising the
// interrupt signal and which ends the process when the signal has been
// noted. Set by the language layer when it installs its handler (the work
// evaluates shut); null before that, while the signal's default action
// ends the process by itself.
extern void (*interrupt_after_raise)();

// The byte size of the struct tm record the bindings read and write.
constexpr int BINDING_TM_SIZE = 36;

// The generator's step: the state after state, and the value rand answers
// for that new state.
inline uint32_t rand_next_state(uint32_t state) {
  return state * 214013u + 2531011u;
}
inline int rand_value_of_state(uint32_t state) {
  return (int)((state >> 16) & 0x7fff);
}
