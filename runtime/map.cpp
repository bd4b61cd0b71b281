// map.cpp - operations of the ordered tables; see map.h for ownership.
#include "runtime/map.h"

// ------------------------------------------------------------ NameValueMap

uint64_t name_table_epoch = 1;

NameValueEntry *name_map_find(NameValueMap &m, ByteString key) {
  auto it = m.find(key);
  release_bytes(key);
  return it == m.end() ? nullptr : &*it;
}

NameValueEntry *name_map_find_cstring(NameValueMap &m, const char *key) {
  return name_map_find(m, make_bytes(key));
}

// The epoch moves only on a miss. A hit drops the caller's key, as the entry keeps its own handle,
// and a later write through the returned reference leaves the epoch unchanged.
Value &name_value_map_find_or_insert(NameValueMap &m, ByteString key) {
  auto it = m.find(key);
  if (it != m.end()) {
    release_bytes(key);
    return it->second;
  }
  name_table_epoch++;
  return m.emplace(key, make_empty_atom()).first->second;
}

void name_value_map_set(NameValueMap &m, ByteString key, Value v) {
  auto it = m.find(key);
  if (it == m.end()) {
    name_table_epoch++;
    m.emplace(key, v);
    return;
  }
  release_bytes(key);
  // The new value is in its slot before the old one is released, because that release can run a
  // finaliser, which must not find a dead value here. Replacing a value adds no name, so the epoch
  // stays.
  Value old = it->second;
  it->second = v;
  release_value(old);
}

NameValueMap::iterator name_value_map_erase_at(NameValueMap &m,
                                               NameValueMap::iterator it) {
  // Both handles are copied out first because the erase destroys the tree node holding them.
  // Releasing them afterwards means a finaliser run by the value's release no longer meets this
  // entry.
  ByteString key = it->first;
  Value v = it->second;
  name_table_epoch++;
  auto next = m.erase(it);
  release_value(v);
  release_bytes(key);
  return next;
}

bool name_value_map_erase(NameValueMap &m, ByteString key) {
  auto it = m.find(key);
  release_bytes(key);
  if (it == m.end()) return false;
  name_value_map_erase_at(m, it);
  return true;
}

NameValueMap copy_name_value_map(const NameValueMap &m) {
  NameValueMap c;
  // The source is walked in ascending order, so the end is the right hint for each entry and no
  // search from the root is needed.
  for (auto &e : m) c.emplace_hint(c.end(), share_bytes(e.first), copy_value(e.second));
  return c;
}

void free_name_value_map(NameValueMap &m) {
  while (!m.empty()) name_value_map_erase_at(m, m.begin());
}

// ------------------------------------------------------------ NameSet

bool name_set_find(const NameSet &s, ByteString key) {
  bool r = s.count(key) != 0;
  release_bytes(key);
  return r;
}

bool name_set_find_cstring(const NameSet &s, const char *key) {
  return name_set_find(s, make_bytes(key));
}

void name_set_insert(NameSet &s, ByteString key) {
  auto it = s.find(key);
  if (it == s.end()) {
    name_table_epoch++;
    s.insert(key);
    return;
  }
  // Keep the element in place, holding the newer handle.
  ByteString old = *it;
  // Writing through the const is sound only because the two keys compare equal, so the set's order
  // is unchanged. The old handle is released once nothing in the set refers to it.
  const_cast<ByteString &>(*it) = key;
  release_bytes(old);
}

bool name_set_erase(NameSet &s, ByteString key) {
  auto it = s.find(key);
  release_bytes(key);
  if (it == s.end()) return false;
  ByteString k = *it;
  name_table_epoch++;
  s.erase(it);
  release_bytes(k);
  return true;
}

NameSet copy_name_set(const NameSet &s) {
  NameSet c;
  for (auto &k : s) c.insert(c.end(), share_bytes(k));
  return c;
}

void free_name_set(NameSet &s) {
  // One bump covers the whole emptying, and it happens even when the set is already empty.
  name_table_epoch++;
  while (!s.empty()) {
    ByteString k = *s.begin();
    s.erase(s.begin());
    release_bytes(k);
  }
}

// ------------------------------------------------------------ NameTextMap

NameTextEntry *name_text_map_find(NameTextMap &m, ByteString key) {
  auto it = m.find(key);
  release_bytes(key);
  return it == m.end() ? nullptr : &*it;
}

ByteString &name_text_map_find_or_insert(NameTextMap &m, ByteString key) {
  auto it = m.find(key);
  if (it != m.end()) {
    release_bytes(key);
    return it->second;
  }
  // On a miss the table takes over the caller's reference to the key. Text maps do not take part
  // in the name epoch.
  return m.emplace(key, make_bytes("")).first->second;
}

void free_name_text_map(NameTextMap &m) {
  while (!m.empty()) {
    auto it = m.begin();
    ByteString k = it->first, v = it->second;
    m.erase(it);
    release_bytes(v);
    release_bytes(k);
  }
}

// ------------------------------------------------------------ multimap

NameTextMultimap::iterator name_text_multimap_insert(NameTextMultimap &m,
                                                     ByteString key,
                                                     ByteString text) {
  // The upper bound is the first greater key, and the hint places the entry just before it: adding
  // b to a, b, b, c puts it between the second b and c.
  return m.insert(m.upper_bound(key), {key, text});
}

void name_text_multimap_erase_range(NameTextMultimap &m,
                                    NameTextMultimap::iterator first,
                                    NameTextMultimap::iterator last) {
  while (first != last) {
    // The successor is taken before the erase invalidates the current iterator. The end of the
    // range is never erased, so it stays valid for the comparison, and an empty range does
    // nothing.
    auto next = std::next(first);
    ByteString k = first->first, v = first->second;
    m.erase(first);
    release_bytes(v);
    release_bytes(k);
    first = next;
  }
}

void free_name_text_multimap(NameTextMultimap &m) {
  name_text_multimap_erase_range(m, m.begin(), m.end());
}
