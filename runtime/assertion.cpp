// assertion.cpp - the assertion's report and end.
#include "runtime/assertion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static bool asserting = false;

// Best-effort write used while reporting an assertion: any failure simply
// ends the message, it never asserts again.
static bool raw_stderr(const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(2, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

void assertion_failed(const char *file, int line) {
  if (!asserting) {
    asserting = true;
    char num[32];
    snprintf(num, sizeof num, "%d", line);
    raw_stderr("ASSERTION FAILED:", 17) && raw_stderr(file, strlen(file)) &&
        raw_stderr(":", 1) && raw_stderr(num, strlen(num)) &&
        raw_stderr("\n", 1);
  }
  abort();
}
