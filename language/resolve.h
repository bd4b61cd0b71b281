// resolve.h - what a global name means now: its definition entry, its
// builtin entry and whether it is evaluated afresh at each use.
//
// The answers come from the DefinitionTable, the BuiltinRegistry and the
// NoMemoSet, and are kept in a cache keyed by the name's text: a one-byte
// name has a slot of its own, names of up to NAME_CACHE_TEXT bytes share a
// small hashed table (a slot holds one name; a newcomer replaces it), and
// longer names and the empty name are looked up each time. A slot is trusted only within the
// epoch it was filled in: every insert into or erase from a table bumps
// name_table_epoch (runtime/map), and so does the start of an evaluation.
// Entry pointers of the ordered tables stay valid until their own entry is
// erased, which is such a change, so the cached pointers never dangle
// while they are trusted. A definition's value may change within an epoch
// (memoisation, redefinition by load): callers read it through the entry.
//
// So the hot paths of annotation and reduction meet a name as one slot
// read and one compare of at most a few bytes, not as tree searches with
// byte-string comparisons.
#pragma once

#include <cstdint>

#include "language/registry.h"
#include "runtime/map.h"

struct NameResolution {
  NameValueEntry *definition; // null: no definition of that name
  BuiltinRegistryEntry *builtin; // null: no builtin of that name
  bool no_memo; // the name is in the NoMemoSet
};

// The meaning of the name text (p, n), n >= 0, read in place. The
// registry and the NoMemoSet are consulted only when want_builtin holds
// (annotation needs the definition alone and must not fill the registry);
// otherwise builtin and no_memo may be left false for such a name.
const NameResolution &resolve_name(const uint8_t *p, int64_t n, bool want_builtin);
