// assertion.h - the fatal assertion: an internal failure ends the process
// with one line naming the source place.
#pragma once

// Writes "ASSERTION FAILED:<file>:<line>\n" to the error stream, each piece
// its own unbuffered write, then aborts; <file> is the path of the source
// file within the source tree, such as "runtime/annotate.cpp" (the build
// maps the tree's own location away). Never returns; a failing write of
// the message itself does not start a second report.
[[noreturn]] void assertion_failed(const char *file, int line);

#define brem_assert(cond)                                                      \
  do {                                                                         \
    if (__builtin_expect(!(cond), 0)) assertion_failed(__FILE__, __LINE__);    \
  } while (0)
