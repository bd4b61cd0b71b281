// map.h - the ordered maps and sets behind every table of the interpreter.
//
// All tables are balanced search trees (the standard node-based ordered
// containers): keys in the byte-string order (unsigned bytes, a proper
// prefix first), iteration ascending, and erasing an element never moves or
// invalidates any other element, so entry pointers held across an erase of
// another entry stay valid.
//
// Ownership: a table owns one reference to every ByteString key and every
// Value or ByteString payload it holds. Keys and values handed to the
// functions below are consumed; lookups return entry pointers (null when
// absent) that stay owned by the table.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "runtime/byte_string.h"
#include "runtime/node.h"

struct BytesLess {
  bool operator()(const ByteString &a, const ByteString &b) const {
    return bytes_compare(a, b) < 0;
  }
};

using NameValueMap = std::map<ByteString, Value, BytesLess>;
using NameValueEntry = NameValueMap::value_type;
using NameSet = std::set<ByteString, BytesLess>;
using NameTextMap = std::map<ByteString, ByteString, BytesLess>;
using NameTextEntry = NameTextMap::value_type;
// Equal keys keep their insertion order.
using NameTextMultimap = std::multimap<ByteString, ByteString, BytesLess>;
// Ascending line numbers, repeats in insertion order.
using PlaceLineSet = std::multiset<int64_t>;

// ------------------------------------------------------------ NameValueMap

// Bumped whenever an entry is inserted into or erased from a NameValueMap
// or a NameSet through the functions below, when the builtin registry is
// filled or emptied, and at the start of every evaluation: the cache of
// resolved names (language/resolve) is valid only within one epoch.
extern uint64_t name_table_epoch;

NameValueEntry *name_map_find(NameValueMap &m, ByteString key);
NameValueEntry *name_map_find_cstring(NameValueMap &m, const char *key);
// The value slot for key; a missing key is first inserted with the empty
// atom as its value.
Value &name_value_map_find_or_insert(NameValueMap &m, ByteString key);
// Stores v under key, releasing any value it replaces (after storing).
void name_value_map_set(NameValueMap &m, ByteString key, Value v);
// Removes the entry of key if present; true when one was removed.
bool name_value_map_erase(NameValueMap &m, ByteString key);
// Removes the entry pointed to by it; releases value, then key.
NameValueMap::iterator name_value_map_erase_at(NameValueMap &m,
                                               NameValueMap::iterator it);
// A copy sharing every key and value (each retained once more).
NameValueMap copy_name_value_map(const NameValueMap &m);
void free_name_value_map(NameValueMap &m);

// ------------------------------------------------------------ NameSet

bool name_set_find(const NameSet &s, ByteString key);
bool name_set_find_cstring(const NameSet &s, const char *key);
// An equal key already present is replaced by the new handle in place.
void name_set_insert(NameSet &s, ByteString key);
bool name_set_erase(NameSet &s, ByteString key);
NameSet copy_name_set(const NameSet &s);
void free_name_set(NameSet &s);

// ------------------------------------------------------------ NameTextMap

NameTextEntry *name_text_map_find(NameTextMap &m, ByteString key);
// The text slot for key; a missing key is first inserted with "".
ByteString &name_text_map_find_or_insert(NameTextMap &m, ByteString key);
void free_name_text_map(NameTextMap &m);

// ------------------------------------------------------------ multimap

// Inserts after every equal key.
NameTextMultimap::iterator name_text_multimap_insert(NameTextMultimap &m,
                                                     ByteString key,
                                                     ByteString text);
// Erases [first, last) in ascending order, releasing each payload.
void name_text_multimap_erase_range(NameTextMultimap &m,
                                    NameTextMultimap::iterator first,
                                    NameTextMultimap::iterator last);
void free_name_text_multimap(NameTextMultimap &m);
