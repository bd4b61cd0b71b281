// internal_failure.h - an internal failure with a code: the code's line on
// standard output, then the assertion (runtime/assertion.h) at the caller.
#pragma once

// Writes "REDVFAIL: <code>\n" on standard output, then the assertion.
[[noreturn]] void redv_fail_at(const char *code, const char *file, int line);
#define redv_fail(code) redv_fail_at((code), __FILE__, __LINE__)
