// debug_log.cpp - appending a line to the debug log (see debug_log.h).
#include "runtime/debug_log.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/assertion.h"

// Contract: the line ends in "\n" (checked after the write). The log is
// best effort: a missing directory, a file that does not open, a failing
// write or close leave the caller's computation alone.
void append_debug_log(ByteString line) {
  (void)mkdir("/tmp", 01777);
  append_log_line("/tmp/both.bug", line);
}

// Anyone may put something at the log's path in a world-writable folder:
// the open must not wait for a FIFO's reader, and nothing but a regular
// file is written.
void append_log_line(const char *path, ByteString line) {
  brem_assert(path != nullptr);
  int saved_errno = errno; // the log's failures never reach the program
  int fd = open(path,
                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                0644);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    (void)close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    const uint8_t *p = line->data;
    int64_t left = line->length;
    while (left > 0) {
      ssize_t w = ::write(fd, p, (size_t)left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      p += w;
      left -= w;
    }
    (void)close(fd);
  }
  errno = saved_errno;
  bool ends_in_newline = line->length > 0 && line->data[line->length - 1] == '\n';
  release_bytes(line);
  brem_assert(ends_in_newline);
}
