// context_test.cpp - the bindings' per-thread context: a fresh context
// (as the interrupt handler gives `shut`) starts its own random sequence,
// errno, strtok position and strerror buffer, and leaving it brings back
// the replaced one untouched. Called through the registry, each test on a
// thread of its own so that it starts from a thread's initial context.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bindings/context.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "language/registry.h"
#include "runtime/node.h"

namespace {

Value hint(int64_t n) { return make_hint(n); }
Value post_of(const char *s) { return make_post(make_bytes(s)); }
Value address(const void *p) { return make_hint((int64_t)(uintptr_t)p); }
int64_t as_int(const void *p) { return (int64_t)(uintptr_t)p; }

// Calls builtin name on args (consumed) and answers its result.
Value call(const char *name, std::vector<Value> args = {}) {
  BuiltinRegistryEntry *e = registry_find(make_bytes(name));
  if (!e) {
    ADD_FAILURE() << "no builtin " << name;
    for (Value a : args) release_value(a);
    return make_atom_value("Z");
  }
  Value c = make_atom_value(name);
  for (Value a : args) c = make_application(c, a);
  Value out = nullptr;
  e->second.handler(&out, c);
  return out;
}

// The integer result of call.
int64_t call_int(const char *name, std::vector<Value> args = {}) {
  Value out = call(name, std::move(args));
  EXPECT_TRUE(is_hint_of(out)) << name;
  int64_t n = is_hint_of(out) ? read_hint_of(out) : INT64_MIN;
  release_value(out);
  return n;
}

std::string string_at(int64_t a) { return a ? (const char *)(uintptr_t)a : "(null)"; }

template <class F> void on_own_thread(F f) {
  std::thread t(f);
  t.join();
}

TEST(BindingContext, FreshContextStartsOverAndLeavingRestores) {
  on_own_thread([] {
    EXPECT_EQ(call_int("rand"), 41);
    EXPECT_EQ(call_int("rand"), 18467);
    char line[] = "a b c";
    EXPECT_EQ(call_int("strtok", {address(line), post_of(" ")}), as_int(line));
    int64_t message = call_int("strerror", {hint(ENOENT)});
    std::string enoent = strerror(ENOENT);
    errno = EIO;

    BindingContext *previous = enter_fresh_binding_context();
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(call_int("errno"), 0);
    EXPECT_EQ(call_int("rand"), 41);  // state 1 again
    // No strtok position to go on from: refused with EINVAL.
    EXPECT_EQ(call_int("strtok", {hint(0), post_of(" ")}), 0);
    EXPECT_EQ(errno, EINVAL);
    // strerror writes its own buffer, leaving the other context's alone.
    int64_t own = call_int("strerror", {hint(EACCES)});
    EXPECT_NE(own, message);
    EXPECT_EQ(string_at(own), strerror(EACCES));
    EXPECT_EQ(string_at(message), enoent);
    release_value(call("srand", {hint(7)}));

    leave_binding_context(previous);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(call_int("rand"), 6334);  // the sequence goes on
    EXPECT_EQ(call_int("strtok", {hint(0), post_of(" ")}), as_int(line + 2));
    EXPECT_EQ(string_at(message), enoent);
  });
}

// The next strerror call overwrites the buffer: one address for all.
TEST(BindingContext, StrerrorAnswersOneBuffer) {
  on_own_thread([] {
    int64_t first = call_int("strerror", {hint(EPERM)});
    std::string eperm = strerror(EPERM);
    EXPECT_EQ(string_at(first), eperm);
    int64_t second = call_int("strerror", {hint(ENOENT)});
    EXPECT_EQ(second, first);
    EXPECT_EQ(string_at(first), strerror(ENOENT));
    // An unknown number gets the host's text for it, in the same buffer.
    int64_t third = call_int("strerror", {hint(99999)});
    EXPECT_EQ(third, first);
    EXPECT_NE(string_at(third).find("99999"), std::string::npos);
  });
}

// Contexts nest: leaving the inner one brings back the outer fresh one.
TEST(BindingContext, FreshContextsNest) {
  on_own_thread([] {
    EXPECT_EQ(call_int("rand"), 41);
    BindingContext *outer = enter_fresh_binding_context();
    EXPECT_EQ(call_int("rand"), 41);
    errno = ENOMEM;
    BindingContext *inner = enter_fresh_binding_context();
    EXPECT_EQ(call_int("rand"), 41);
    leave_binding_context(inner);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(call_int("rand"), 18467);
    leave_binding_context(outer);
    EXPECT_EQ(call_int("rand"), 18467);
  });
}

} // namespace
