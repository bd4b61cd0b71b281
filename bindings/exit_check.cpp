// exit_check.cpp - the exit-time check of the C streams (see exit_check.h).
#include "bindings/exit_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bindings/convention.h"
#include "runtime/write_failure.h"

namespace {

// Whether fd is a pipe or socket whose reading end has gone.
bool reader_gone(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) return false;
  struct pollfd p = {fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

// Flushes s; answers whether its output failed, now or before, and the
// reason in *reason (0 when not known).
bool output_failed(FILE *s, int *reason) {
  bool before = ferror(s) != 0;
  errno = 0;
  bool now = fflush(s) != 0;
  *reason = now ? errno : 0;
  if (!before && !now) return false;
  if (*reason == 0 && reader_gone(fileno(s))) *reason = EPIPE;
  return true;
}

std::string stream_name(FILE *s) {
  if (s == stdout) return "standard output";
  if (s == stderr) return "standard error";
  return "the stream on descriptor " + std::to_string(fileno(s));
}

// The writable streams still open: standard output, the program's own by
// descriptor, standard error.
std::vector<FILE *> streams_to_check() {
  std::vector<FILE *> own;
  for (FILE *s : host_live_streams())
    if (s != stdin && s != stdout && s != stderr && __fwritable(s)) own.push_back(s);
  std::sort(own.begin(), own.end(),
            [](FILE *a, FILE *b) { return fileno(a) < fileno(b); });
  std::vector<FILE *> all{stdout};
  all.insert(all.end(), own.begin(), own.end());
  all.push_back(stderr);
  return all;
}

void check_streams_at_exit() {
  bool failed = false;
  for (FILE *s : streams_to_check()) {
    int reason = 0;
    if (!output_failed(s, &reason) || failed) continue;
    failed = true;
    write_output_failure_line(stream_name(s).c_str(), reason);
  }
  if (failed) _exit(STATUS_OUTPUT_FAILED);
}

} // namespace

void install_exit_stream_check() { atexit(check_streams_at_exit); }
