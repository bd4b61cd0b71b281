// context.cpp - the bindings' per-thread context and its switches.
#include "bindings/context.h"

#include <cerrno>

#include "runtime/assertion.h"

namespace {

// Every thread's own context, and the one its bindings use now (null:
// its own).
thread_local BindingContext own_context;
thread_local BindingContext *current_context = nullptr;

} // namespace

BindingContext &binding_context() {
  return current_context ? *current_context : own_context;
}

BindingContext *enter_fresh_binding_context() {
  BindingContext *previous = &binding_context();
  previous->saved_errno = errno;
  current_context = new BindingContext;
  errno = 0;
  return previous;
}

void leave_binding_context(BindingContext *previous) {
  brem_assert(previous != nullptr && current_context != nullptr);
  brem_assert(previous != current_context);
  delete current_context;
  current_context = previous == &own_context ? nullptr : previous;
  errno = previous->saved_errno;
}
