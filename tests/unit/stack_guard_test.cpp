// The native stack's bounds as the guard records them, and its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <pthread.h>

#include "language/machine.h"
#include "runtime/node.h"
#include "runtime/stack_guard.h"

namespace {

struct Recorded {
  uintptr_t floor;
  uintptr_t frame;
};

void *record_on_thread(void *p) {
  Recorded *r = (Recorded *)p;
  record_native_stack_bounds();
  r->floor = native_stack_floor;
  r->frame = (uintptr_t)__builtin_frame_address(0);
  return nullptr;
}

// Records on a new thread whose stack is the block [base, base + size).
Recorded record_on_stack(void *base, size_t size) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  EXPECT_EQ(pthread_attr_setstack(&attr, base, size), 0);
  Recorded r{0, 0};
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attr, record_on_thread, &r), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return r;
}

// The floor of the process (the test runner's own thread records none).
struct FloorRestore {
  uintptr_t saved = native_stack_floor;
  ~FloorRestore() { native_stack_floor = saved; }
};

} // namespace

TEST(StackGuard, FloorIsTheThreadsLowestAddressPlusTheMargin) {
  FloorRestore restore;
  // A stack of the thread's own whose bounds are known exactly; sizes
  // below and far above the margin.
  for (size_t size : {NATIVE_STACK_MARGIN + (size_t(256) << 10), size_t(64) << 20}) {
    void *base = aligned_alloc(1 << 16, size);
    ASSERT_NE(base, nullptr);
    Recorded r = record_on_stack(base, size);
    EXPECT_EQ(r.floor, (uintptr_t)base + NATIVE_STACK_MARGIN) << size;
    EXPECT_GT(r.frame, r.floor);
    EXPECT_LT(r.frame, (uintptr_t)base + size);
    free(base);
  }
}

TEST(StackGuard, RoomLeftPassesAndNoneEndsAsOutOfMemory) {
  FloorRestore restore;
  native_stack_floor = 0; // unknown: nothing is checked
  guard_native_stack();
  native_stack_floor = (uintptr_t)__builtin_frame_address(0) - (size_t(1) << 20);
  guard_native_stack();
  EXPECT_EXIT(
      {
        native_stack_floor = UINTPTR_MAX;
        guard_native_stack();
      },
      ::testing::ExitedWithCode(128), "^Out of memory\\.\n$");
}

TEST(StackGuard, EveryEvaluationChecksOnEntry) {
  FloorRestore restore;
  EXPECT_EXIT(
      {
        native_stack_floor = UINTPTR_MAX;
        Value r = nullptr;
        evaluate(&r, make_atom_value("K"));
        exit(0);
      },
      ::testing::ExitedWithCode(128), "^Out of memory\\.\n$");
}
