// out_of_memory.cpp - the out-of-memory end of the process (see out_of_memory.h).
#include "runtime/out_of_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

constexpr int STATUS_OUT_OF_MEMORY = 128;

// The C++ allocator's hook: called when operator new finds no memory.
void new_failed() { out_of_memory(); }

// Memory and swap of the machine in bytes, or all ones when unknown.
uint64_t machine_memory_bytes() {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return UINT64_MAX;
  unsigned __int128 total =
      ((unsigned __int128)info.totalram + info.totalswap) * (info.mem_unit ? info.mem_unit : 1);
  return total > UINT64_MAX ? UINT64_MAX : (uint64_t)total;
}

} // namespace

bool large_block_never_fits(uint64_t n) {
  if (n >= MAX_BLOCK_BYTES) return true;
  static const uint64_t memory = machine_memory_bytes();
  return n > memory;
}

// No address-sanitizer code here: before a call that never returns it
// clears the marks of the whole stack in use, and only warns instead when
// that is the deep native stack of nested evaluations.
__attribute__((no_sanitize_address)) void out_of_memory() {
  // Buffered program output is kept where the streams can still write it;
  // fflush allocates nothing for a stream that already has its buffer.
  fflush(nullptr);
  static const char line[] = "Out of memory.\n";
  const char *p = line;
  size_t n = sizeof line - 1;
  while (n > 0) {
    ssize_t w = ::write(2, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= (size_t)w;
  }
  _exit(STATUS_OUT_OF_MEMORY);
}

void install_out_of_memory_handler() {
  std::set_new_handler(new_failed);
}
