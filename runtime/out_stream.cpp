// out_stream.cpp - chunked writes on a descriptor.
#include "runtime/out_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "runtime/write_failure.h"

OutStream stdout_stream{1};
OutStream stderr_stream{2};

// Writes n bytes at p to fd, going on after a short write or an
// interruption; answers false at the first write that fails, with its
// errno value (0 for a write that took nothing) in *reason.
static bool write_whole(int fd, const char *p, int64_t n, int *reason) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, (size_t)n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      *reason = w < 0 ? errno : 0;
      return false;
    }
    p += w;
    n -= w;
  }
  return true;
}

// Each chunk is one unbuffered write call (more only when the system takes
// part of it); a write that fails ends the process.
OutStream &write_raw(OutStream &s, const void *p, int64_t n) {
  brem_assert(n >= 0);
  const char *c = (const char *)p;
  int64_t off = 0;
  while (off < n) {
    int64_t chunk = n - off < OUT_CHUNK ? n - off : OUT_CHUNK;
    int reason = 0;
    if (!write_whole(s.fd, c + off, chunk, &reason)) end_on_failed_write(s.fd, reason);
    off += chunk;
  }
  return s;
}

OutStream &write_cstring(OutStream &s, const char *c) {
  return write_raw(s, c, (int64_t)strlen(c));
}

OutStream &write_bytes(OutStream &s, ByteString b) {
  write_raw(s, b->data, b->length);
  release_bytes(b);
  return s;
}

OutStream &write_int(OutStream &s, int32_t n) {
  char buf[16];
  int len = snprintf(buf, sizeof buf, "%d", n);
  brem_assert(len > 0 && len < (int)sizeof buf);
  return write_raw(s, buf, len);
}

bool write_cstring_best_effort(OutStream &s, const char *c) {
  int reason = 0;
  return write_whole(s.fd, c, (int64_t)strlen(c), &reason);
}
