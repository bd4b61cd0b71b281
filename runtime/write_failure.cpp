// write_failure.cpp - the end of the process on output that cannot be
// written (see write_failure.h). Nothing here allocates.
#include "runtime/write_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

void write_output_failure_line(const char *name, int reason) {
  if (reason == EPIPE) return;
  char line[512];
  int n = reason != 0
              ? snprintf(line, sizeof line, "Could not write %s: %s.\n", name, strerror(reason))
              : snprintf(line, sizeof line, "Could not write %s.\n", name);
  if (n <= 0) return;
  // snprintf returns the length the whole text would have had, so a 600-byte text gives n = 600
  // while only 511 bytes are in the buffer; those are written, without the closing newline.
  size_t left = (size_t)n < sizeof line ? (size_t)n : sizeof line - 1;
  const char *p = line;
  while (left > 0) {
    ssize_t w = ::write(2, p, left);
    // A write cut short by a signal is tried again; other errors and a zero result end the loop.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    left -= (size_t)w;
  }
}

void end_on_failed_write(int fd, int reason) {
  // This comes before _exit, which does not flush the C streams itself.
  fflush(nullptr);
  if (fd == 1) {
    write_output_failure_line("standard output", reason);
  } else if (fd != 2) {
    char name[64];
    snprintf(name, sizeof name, "the stream on descriptor %d", fd);
    write_output_failure_line(name, reason);
  }
  _exit(STATUS_OUTPUT_FAILED);
}
