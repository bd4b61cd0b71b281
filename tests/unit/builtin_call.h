// builtin_call.h - calling a builtin by name in the unit tests of the C
// bindings: the call node is built as the machine builds it and handed to
// the handler of the builtin's registry entry.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "language/registry.h"
#include "runtime/node.h"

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
