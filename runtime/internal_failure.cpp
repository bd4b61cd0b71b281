// internal_failure.cpp - the internal failure's line and end (see
// internal_failure.h).
#include "runtime/internal_failure.h"

#include "runtime/assertion.h"
#include "runtime/out_stream.h"

void redv_fail_at(const char *code, const char *file, int line) {
  brem_assert(code != nullptr);
  // Whether or not standard output takes the line, the assertion follows.
  write_cstring_best_effort(stdout_stream, "REDVFAIL: ") &&
      write_cstring_best_effort(stdout_stream, code) &&
      write_cstring_best_effort(stdout_stream, "\n");
  assertion_failed(file, line);
}
