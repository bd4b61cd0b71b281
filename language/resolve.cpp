// resolve.cpp - the name cache; see resolve.h.
#include "language/resolve.h"

#include <cstring>

#include "language/tables.h"

namespace {

// Caches name lookups in static slots: resolve_name picks a slot by length, fill refreshes its
// definition half, and the builtin half waits until a caller wants it.
constexpr int NAME_CACHE_TEXT = 22;
constexpr size_t NAME_CACHE_SLOTS = 1024;

struct NameSlot {
  uint64_t epoch = 0; // 0: never filled
  bool builtin_known = false; // builtin and no_memo are filled
  uint8_t length = 0;
  uint8_t text[NAME_CACHE_TEXT] = {};
  NameResolution meaning{nullptr, nullptr, false};
};

NameSlot single_byte_slots[256];
NameSlot text_slots[NAME_CACHE_SLOTS];
NameSlot uncached; // long names: filled afresh at every call

void fill(NameSlot &s, const uint8_t *p, int64_t n) {
  ByteRecord probe{n, const_cast<uint8_t *>(p), 1}; // borrowed, not released
  NameValueMap &defs = definition_table();
  auto it = defs.find(&probe);
  s.meaning.definition = it == defs.end() ? nullptr : &*it;
  s.meaning.no_memo = false;
  s.meaning.builtin = nullptr;
  // The builtin half may date from an older epoch, so it must be looked up again.
  s.builtin_known = false;
  s.epoch = name_table_epoch;
}

} // namespace

const NameResolution &resolve_name(const uint8_t *p, int64_t n, bool want_builtin) {
  brem_assert(n >= 0);
  NameSlot *s;
  if (n == 1) {
    s = &single_byte_slots[p[0]];
    if (s->epoch != name_table_epoch) fill(*s, p, n);
  } else if (n >= 2 && n <= NAME_CACHE_TEXT) {
    uint32_t h = 2166136261u;
    for (int64_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    // The mask keeps the low ten bits of the hash, so the slot count must stay a power of two.
    s = &text_slots[h & (NAME_CACHE_SLOTS - 1)];
    if (s->epoch != name_table_epoch || s->length != n || memcmp(s->text, p, (size_t)n) != 0) {
      fill(*s, p, n);
      s->length = (uint8_t)n;
      memcpy(s->text, p, (size_t)n);
    }
  } else {
    s = &uncached;
    fill(*s, p, n);
  }
  if (want_builtin && !s->builtin_known) {
    // This may fill an empty registry and bump the epoch; the slot then keeps its older stamp and
    // is refilled next time.
    s->meaning.builtin = registry_find_text(p, n);
    ByteRecord probe{n, const_cast<uint8_t *>(p), 1}; // borrowed
    const NameSet &no_memo = no_memo_set();
    s->meaning.no_memo = no_memo.find(&probe) != no_memo.end();
    s->builtin_known = true;
  }
  // The reference points into the slot, so a later call that refills it changes what the caller
  // sees.
  return s->meaning;
}
