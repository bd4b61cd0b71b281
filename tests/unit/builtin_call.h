// builtin_call.h - calling a builtin by name in the unit tests of the C
// bindings: the call node is built as the machine builds it and handed to
// the handler of the builtin's registry entry; with the argument values
// those tests build and the readings of the results they take (a reading
// releases the value it reads).
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/zits.h"
#include "language/registry.h"
#include "runtime/node.h"

// ------------------------------------------------------------ arguments

inline Value hint(int64_t n) { return make_hint(n); }
inline Value text_atom(const char *t) { return make_atom_value(t); }
inline Value post_of(const void *p, int64_t n) { return make_post(make_bytes_from(p, n)); }
inline Value post_of(const char *s) { return post_of(s, (int64_t)strlen(s)); }
inline Value zits_of(const char *inner) { return make_zits(make_bytes(inner)); }
inline Value address(const void *p) { return make_hint((int64_t)(uintptr_t)p); }
inline Value cray_value() {
  Node *c = make_cray_atom(0);
  retain_node(c);
  return c;
}

// ------------------------------------------------------------ results

inline std::string text_of(Value v) {
  ByteString b = atom_text(v);
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  release_value(v);
  return s;
}

inline int64_t int_of(Value v) {
  EXPECT_TRUE(is_hint_of(v)) << text_of(copy_value(v));
  int64_t n = is_hint_of(v) ? read_hint_of(v) : INT64_MIN;
  release_value(v);
  return n;
}

inline bool is_z(Value v) { return text_of(v) == "Z"; }

// ------------------------------------------------------------ calls

// Calls builtin name on args (consumed) through its registry entry.
inline Value call(const char *name, std::vector<Value> args = {}) {
  BuiltinRegistryEntry *e = registry_find(make_bytes(name));
  if (!e) {
    ADD_FAILURE() << "no builtin " << name;
    for (Value a : args) release_value(a);
    return make_atom_value("Z");
  }
  EXPECT_EQ((size_t)e->second.arity, args.size()) << name;
  Value c = make_atom_value(name);
  for (Value a : args) c = make_application(c, a);
  Value out = nullptr;
  Value *r = e->second.handler(&out, c);
  EXPECT_EQ(r, &out);
  return out;
}
