// registry.h - the builtin registry: every builtin name with its arity and
// the handler that computes it.
//
// A handler (primitives/handler.h) consumes the saturated call and writes
// its one result.
//
// BuiltinRegistry is an ordered map (bytewise, a proper prefix first) from
// the name to its entry; entries hold no values, so an entry owns only its
// key. The table is created empty on first use, filled with all builtins
// whenever it is found empty, and freed at process exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "primitives/handler.h"
#include "runtime/byte_string.h"
#include "runtime/map.h"
#include "runtime/node.h"

struct BuiltinEntry {
  uint8_t arity; // 0..7: the number of arguments read off the call node
  BuiltinHandler handler;
};

using BuiltinRegistry = std::map<ByteString, BuiltinEntry, BytesLess>;
using BuiltinRegistryEntry = BuiltinRegistry::value_type;

// One row of the builtin table (language/builtins.cpp).
struct BuiltinRow {
  const char *name;
  uint8_t arity;
  BuiltinHandler handler;
};

constexpr size_t BUILTIN_COUNT = 256;
extern const BuiltinRow BUILTIN_ROWS[BUILTIN_COUNT];

// The handler of every builtin whose own handler has not landed yet:
// consumes the call and answers the atom Z.
Value *builtin_unimplemented(Value *out, Value call);

// The process's registry, filled with every builtin when it is empty.
BuiltinRegistry &builtin_registry();
// The entry of name (consumed), or null when it is no builtin.
BuiltinRegistryEntry *registry_find(ByteString name);
// The same for the text (p, n), read in place.
BuiltinRegistryEntry *registry_find_text(const uint8_t *p, int64_t n);
// The entry of name (consumed), inserted with arity 0 and the
// unimplemented handler when missing.
BuiltinEntry &registry_find_or_insert(BuiltinRegistry &registry,
                                      ByteString name);
// Erases every entry, releasing the keys (the start-up reset).
void clear_builtin_registry();
// Frees the whole table at process exit; nothing when it never existed.
void destroy_builtin_registry();
