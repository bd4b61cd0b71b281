// stack_guard.cpp - the native stack's bounds and the check against them
// (see stack_guard.h).
#include "runtime/stack_guard.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/out_of_memory.h"

uintptr_t native_stack_floor = 0;

namespace {

// The growable stack of the main thread stops short of the mapping below
// it by the kernel's guard gap (256 pages by default), which the reported
// bounds do not leave out.
constexpr size_t MAIN_STACK_GAP = size_t(1) << 20;

// The stack a thread is assumed to have when its bounds cannot be read:
// the stack limit, or 8 MiB when there is none.
size_t assumed_stack_size() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    return (size_t)rl.rlim_cur;
  return size_t(8) << 20;
}

} // namespace

void record_native_stack_bounds() {
  uintptr_t here = (uintptr_t)__builtin_frame_address(0);
  uintptr_t low = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void *addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = (uintptr_t)addr;
    pthread_attr_destroy(&attr);
  }
  if (low == 0 || low >= here) {
    // Unknown: the stack is taken to end the assumed size below this frame
    // (which lies below its top, so this errs on the safe side).
    size_t size = assumed_stack_size();
    low = here > size ? here - size : 0;
  }
  if (syscall(SYS_gettid) == getpid()) low += MAIN_STACK_GAP;
  // A stack smaller than the margin ends the process at the first
  // evaluation already.
  native_stack_floor = low + NATIVE_STACK_MARGIN;
}

// No address-sanitizer code, as in out_of_memory.
__attribute__((no_sanitize_address)) void guard_native_stack() {
  if (__builtin_expect((uintptr_t)__builtin_frame_address(0) < native_stack_floor, 0))
    out_of_memory();
}
