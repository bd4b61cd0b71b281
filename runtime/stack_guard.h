// stack_guard.h - the native stack left to the interpreter's thread.
//
// The machine keeps its continuation on the heap, but a few things start
// an evaluation inside another one on the native stack (load and road, a
// place marker evaluated while checking, a todo finaliser run while a
// value is released, the interrupt's shut), and a program may nest them as
// deep as it likes. Every evaluation asks here on entry: when less than
// NATIVE_STACK_MARGIN bytes are left below its frame, the process ends as
// when memory runs out (out_of_memory: the C streams flushed, "Out of
// memory." on the error stream, status 128), since a native stack is
// memory too.
//
// The margin covers the deepest native work one nested step does between
// two such entries: the compilation of a run-time text, the checks, the
// builtins and the C functions they call, the bounded recursions of the
// big-number arithmetic, with room for the sanitizers' larger frames.
//
// Invariant: native_stack_floor is 0 (nothing is checked) until the thread
// that runs the interpreter has recorded its stack; afterwards it is the
// lowest address of that stack plus the margin.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define BREM_STACK_GUARD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREM_STACK_GUARD_SANITIZED 1
#endif
#endif

#ifdef BREM_STACK_GUARD_SANITIZED
constexpr size_t NATIVE_STACK_MARGIN = size_t(2) << 20;
#else
constexpr size_t NATIVE_STACK_MARGIN = size_t(512) << 10;
#endif

// The lowest frame address an evaluation may start at; 0 when unknown.
extern uintptr_t native_stack_floor;

// Records the bounds of the calling thread's stack. Called once, first
// thing on the thread that runs the interpreter (its own big stack, or the
// main thread's when that could not be made).
void record_native_stack_bounds();

// Ends the process through out_of_memory when the caller's frame lies
// below native_stack_floor. One comparison; never inline, so that only
// this function ever needs a frame address.
void guard_native_stack();
