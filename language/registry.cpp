// registry.cpp - building, searching and freeing the builtin registry.
#include "language/registry.h"

#include <cstdlib>

// Keeps one process-wide table from builtin name to arity and handler. Lookups go through
// builtin_registry, which fills an empty table from BUILTIN_ROWS, so clearing only postpones a
// rebuild. Filling and clearing bump name_table_epoch, which makes name slots cached against older
// entries stale.
static BuiltinRegistry *registry = nullptr;

Value *builtin_unimplemented(Value *out, Value call) {
  release_value(call);
  *out = make_atom_value("Z");
  return out;
}

static void free_registry_keys(BuiltinRegistry &r) {
  while (!r.empty()) {
    // The key pointer is copied out before erase destroys its map node, so it can still be
    // released afterwards.
    ByteString key = r.begin()->first;
    r.erase(r.begin());
    release_bytes(key);
  }
}

void destroy_builtin_registry() {
  if (!registry) return;
  free_registry_keys(*registry);
  delete registry;
  registry = nullptr;
}

void clear_builtin_registry() {
  name_table_epoch++;
  if (registry) free_registry_keys(*registry);
}

BuiltinEntry &registry_find_or_insert(BuiltinRegistry &r, ByteString name) {
  auto it = r.find(name);
  if (it != r.end()) {
    // The map already owns an equal key, so the caller's reference is dropped; on a miss it passes
    // to the map.
    release_bytes(name);
    return it->second;
  }
  return r.emplace(name, BuiltinEntry{0, builtin_unimplemented}).first->second;
}

BuiltinRegistry &builtin_registry() {
  if (!registry) {
    registry = new BuiltinRegistry;
    atexit(destroy_builtin_registry);
  }
  if (registry->empty()) {
    name_table_epoch++;
    for (const BuiltinRow &row : BUILTIN_ROWS) {
      brem_assert(row.arity <= 7);
      BuiltinEntry &e = registry_find_or_insert(*registry, make_bytes(row.name));
      e.arity = row.arity;
      e.handler = row.handler;
    }
    // A name repeated in BUILTIN_ROWS would overwrite its first entry and leave the size below
    // 256.
    brem_assert(registry->size() == BUILTIN_COUNT);
  }
  return *registry;
}

BuiltinRegistryEntry *registry_find_text(const uint8_t *p, int64_t n) {
  BuiltinRegistry &r = builtin_registry();
  // A borrowed record: the lookup neither keeps nor releases it.
  ByteRecord probe{n, const_cast<uint8_t *>(p), 1};
  auto it = r.find(&probe);
  return it == r.end() ? nullptr : &*it;
}

BuiltinRegistryEntry *registry_find(ByteString name) {
  BuiltinRegistryEntry *e = registry_find_text(name->data, name->length);
  release_bytes(name);
  return e;
}
