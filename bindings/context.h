// context.h - what the C runtime keeps per thread for the bindings: the
// random generator's state, errno, the position strtok goes on from, the
// buffer of strerror and the buffers of the time functions.
//
// The bindings see one current context per thread. Each thread starts
// with a context of its own: generator state 1, no strtok position, empty
// buffers. The interrupt handler evaluates `shut` on the interpreter's own
// thread, but as a thread of its own would: with a fresh context
// (enter_fresh_binding_context), so it neither continues the program's
// rand sequence or strtok tokenisation nor sees its errno.
//
// errno itself stays the host's errno, which the C functions set; a
// context that is not current keeps its errno in saved_errno, and
// switching contexts saves errno into the old one and loads it from the
// new one.
#pragma once

#include <cstdint>
#include <ctime>

// strerror's buffer: room for every message of this host, NUL included.
constexpr int BINDING_STRERROR_SIZE = 256;
// The C standard's text of asctime and ctime: 25 bytes and a NUL.
constexpr int BINDING_ASCTIME_SIZE = 26;

struct BindingContext {
  uint32_t rand_state = 1;           // 1 until srand
  char *strtok_position = nullptr;   // null until strtok was given a string
  int saved_errno = 0;               // errno while another context is current
  char strerror_buffer[BINDING_STRERROR_SIZE] = {}; // overwritten per call
  struct tm tm_buffer = {};          // the record of gmtime and localtime
  char asctime_buffer[BINDING_ASCTIME_SIZE] = {}; // the text of asctime, ctime
};

// The current context of the calling thread.
BindingContext &binding_context();

// Makes a fresh context current on the calling thread, with errno 0; the
// replaced one keeps the errno it had. Answers the replaced context, for
// leave_binding_context.
BindingContext *enter_fresh_binding_context();

// Makes previous (from enter_fresh_binding_context on this thread) current
// again, with its errno, and drops the context it replaces.
void leave_binding_context(BindingContext *previous);
