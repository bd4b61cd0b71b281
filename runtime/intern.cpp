// intern.cpp - the structural order of values and the intern table; see
// intern.h for the order and the table's invariants.
#include "runtime/intern.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/annotate.h"
#include "runtime/word_math.h"

// ------------------------------------------------------------ order

int compare_atom_texts(const Node *a, const Node *b) {
  int64_t la = atom_length_of(a);
  int64_t lb = atom_length_of(b);
  int64_t common = la < lb ? la : lb;
  if (common > 0) {
    int c = memcmp(atom_chars(a), atom_chars(b), (size_t)common);
    if (c != 0) return c;
  }
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

namespace {

// Argument pairs still to be compared once the function parts above them
// are equal. The first few live on the native stack.
struct PairStack {
  struct Pair {
    const Node *a, *b;
  };
  Pair inline_pairs[32];
  int inline_count = 0;
  std::vector<Pair> more;

  bool empty() const { return inline_count == 0 && more.empty(); }
  void push(const Node *a, const Node *b) {
    if (more.empty() && inline_count < 32)
      inline_pairs[inline_count++] = {a, b};
    else
      more.push_back({a, b});
  }
  Pair pop() {
    if (!more.empty()) {
      Pair p = more.back();
      more.pop_back();
      return p;
    }
    return inline_pairs[--inline_count];
  }
};

} // namespace

int compare_nodes(const Node *a, const Node *b) {
  brem_assert(a != nullptr && b != nullptr);
  PairStack pending;
  for (;;) {
    if (a != b) {
      bool a_atom = is_atom(a), b_atom = is_atom(b);
      if (a_atom != b_atom) return a_atom ? -1 : 1;
      if (a_atom) {
        int c = compare_atom_texts(a, b);
        if (c != 0) return c;
      } else {
        // (Fa Xa) against (Fb Xb): the function parts decide first, the
        // argument parts after them. Identical arguments need no visit.
        if (app_arg(a) != app_arg(b)) pending.push(app_arg(a), app_arg(b));
        a = app_fun(a);
        b = app_fun(b);
        continue;
      }
    }
    if (pending.empty()) return 0;
    PairStack::Pair p = pending.pop();
    a = p.a;
    b = p.b;
  }
}

uint8_t compare_values(Value a, Value b) {
  int c = compare_nodes(a, b);
  release_value(a);
  release_value(b);
  return c < 0 ? ORDER_BEFORE : (c > 0 ? ORDER_AFTER : ORDER_EQUAL);
}

// The same answer as compare_values on copies of a and b, without the
// reference traffic.
bool intern_less(const Value &a, const Value &b) {
  return compare_nodes(a, b) < 0;
}

// ------------------------------------------------------------ hashing

namespace {

// An atom's hash: its length and text bytes (the order's view of it).
uint64_t atom_hash(const Node *a) {
  int64_t n = atom_length_of(a);
  const uint8_t *p = atom_chars(a);
  uint64_t h = 0x243F6A8885A308D3ull ^ (uint64_t)n;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    h = mix64(h ^ w) + 0x9E3779B97F4A7C15ull;
  }
  if (i < n) {
    uint64_t w = 0;
    memcpy(&w, p + i, (size_t)(n - i));
    h = mix64(h ^ w ^ ((uint64_t)(n - i) << 59));
  }
  return mix64(h);
}

// (F X): an order-sensitive combination of the parts' hashes.
inline uint64_t app_hash(uint64_t f, uint64_t x) {
  return mix64(f * 0x9E3779B97F4A7C15ull + (x ^ 0xD6E8FEB86659FD93ull)) +
         0x632BE59BD9B4E019ull;
}

inline uint64_t address_hash(const Node *n) {
  return mix64((uint64_t)(uintptr_t)n);
}

// Open-addressing index of slot numbers (stored as slot + 1), linear
// probing, deletion by backward shift so that no tombstones build up.
template <class KeyOf>
void index_insert(std::vector<uint32_t> &index, uint32_t slot, uint64_t key,
                  KeyOf) {
  size_t mask = index.size() - 1;
  size_t i = (size_t)key & mask;
  while (index[i] != 0) i = (i + 1) & mask;
  index[i] = slot + 1;
}

template <class KeyOf>
void index_erase(std::vector<uint32_t> &index, uint32_t slot, uint64_t key,
                 KeyOf key_of) {
  size_t mask = index.size() - 1;
  size_t i = (size_t)key & mask;
  while (index[i] != slot + 1) {
    brem_assert(index[i] != 0);
    i = (i + 1) & mask;
  }
  // Move later members of the probe run back into the hole when their home
  // position does not lie cyclically in (hole, their position].
  size_t hole = i;
  size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (index[j] == 0) break;
    size_t home = (size_t)key_of(index[j] - 1) & mask;
    bool stays = hole <= j ? (hole < home && home <= j)
                           : (hole < home || home <= j);
    if (stays) continue;
    index[hole] = index[j];
    hole = j;
  }
  index[hole] = 0;
}

struct HashKey {
  const InternTable *t;
  uint64_t operator()(uint32_t slot) const { return t->slots[slot].hash; }
};
struct NodeKey {
  const InternTable *t;
  uint64_t operator()(uint32_t slot) const {
    return address_hash(t->slots[slot].value);
  }
};

// The slot holding the very node n, or NO_SLOT.
uint32_t slot_of_node(const InternTable &t, const Node *n) {
  if (t.count == 0) return InternTable::NO_SLOT;
  size_t mask = t.by_node.size() - 1;
  for (size_t i = (size_t)address_hash(n) & mask; t.by_node[i] != 0;
       i = (i + 1) & mask) {
    uint32_t s = t.by_node[i] - 1;
    if (t.slots[s].value == n) return s;
  }
  return InternTable::NO_SLOT;
}

// The slot holding a value equal to v whose hash is h, or NO_SLOT.
uint32_t slot_of_equal(const InternTable &t, const Node *v, uint64_t h) {
  if (t.count == 0) return InternTable::NO_SLOT;
  size_t mask = t.by_hash.size() - 1;
  for (size_t i = (size_t)h & mask; t.by_hash[i] != 0; i = (i + 1) & mask) {
    uint32_t s = t.by_hash[i] - 1;
    if (t.slots[s].hash == h && compare_nodes(t.slots[s].value, v) == 0)
      return s;
  }
  return InternTable::NO_SLOT;
}

// Hashes of the nodes of one value that are not stored, computed once each.
// Valid while the value is held: a node of it cannot be freed and its
// address reused for another node that the same walk asks about.
struct HashMemo {
  std::vector<std::pair<const Node *, uint64_t>> cells; // null key: empty
  size_t used = 0;

  uint64_t *find(const Node *n) {
    if (cells.empty()) return nullptr;
    size_t mask = cells.size() - 1;
    for (size_t i = (size_t)address_hash(n) & mask; cells[i].first;
         i = (i + 1) & mask)
      if (cells[i].first == n) return &cells[i].second;
    return nullptr;
  }
  void put(const Node *n, uint64_t h) {
    if (2 * (used + 1) > cells.size()) {
      std::vector<std::pair<const Node *, uint64_t>> old;
      old.swap(cells);
      cells.assign(old.empty() ? 64 : old.size() * 2, {nullptr, 0});
      used = 0;
      for (auto &c : old)
        if (c.first) put(c.first, c.second);
    }
    size_t mask = cells.size() - 1;
    size_t i = (size_t)address_hash(n) & mask;
    while (cells[i].first) i = (i + 1) & mask;
    cells[i] = {n, h};
    used++;
  }
};

// The structural hash of root, taking stored nodes' hashes from the table
// and remembering every other application's hash in memo.
uint64_t hash_value(const InternTable &t, const Node *root, HashMemo &memo) {
  struct Item {
    const Node *node;
    bool ready; // both parts' hashes are on the value stack
  };
  std::vector<Item> work{{root, false}};
  std::vector<uint64_t> values;
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    const Node *n = item.node;
    if (!item.ready) {
      uint32_t s = slot_of_node(t, n);
      if (s != InternTable::NO_SLOT) {
        values.push_back(t.slots[s].hash);
        continue;
      }
      if (is_atom(n)) {
        values.push_back(atom_hash(n));
        continue;
      }
      if (uint64_t *h = memo.find(n)) {
        values.push_back(*h);
        continue;
      }
      work.push_back({n, true});
      work.push_back({app_arg(n), false});
      work.push_back({app_fun(n), false});
      continue;
    }
    uint64_t hx = values.back();
    values.pop_back();
    uint64_t hf = values.back();
    values.pop_back();
    uint64_t h = app_hash(hf, hx);
    memo.put(n, h);
    values.push_back(h);
  }
  brem_assert(values.size() == 1);
  return values.back();
}

// The hash of a part of a value hashed into memo (or of a stored node).
uint64_t known_hash(const InternTable &t, const Node *n, HashMemo &memo) {
  uint32_t s = slot_of_node(t, n);
  if (s != InternTable::NO_SLOT) return t.slots[s].hash;
  if (is_atom(n)) return atom_hash(n);
  uint64_t *h = memo.find(n);
  return h ? *h : hash_value(t, n, memo);
}

void grow_indexes(InternTable &t) {
  size_t size = t.by_hash.empty() ? 64 : t.by_hash.size() * 2;
  t.by_hash.assign(size, 0);
  t.by_node.assign(size, 0);
  for (uint32_t s = 0; s < t.slots.size(); s++) {
    if (!t.slots[s].value) continue;
    index_insert(t.by_hash, s, t.slots[s].hash, HashKey{&t});
    index_insert(t.by_node, s, address_hash(t.slots[s].value), NodeKey{&t});
  }
}

// Adds v (its reference moves into the table) under hash h; no equal value
// is stored.
uint32_t add_slot(InternTable &t, Node *v, uint64_t h) {
  if (2 * (t.count + 1) > t.by_hash.size()) grow_indexes(t);
  uint32_t s;
  if (!t.free_slots.empty()) {
    s = t.free_slots.back();
    t.free_slots.pop_back();
    t.slots[s] = {v, h};
  } else {
    brem_assert(t.slots.size() < InternTable::NO_SLOT - 1);
    s = (uint32_t)t.slots.size();
    t.slots.push_back({v, h});
  }
  index_insert(t.by_hash, s, h, HashKey{&t});
  index_insert(t.by_node, s, address_hash(v), NodeKey{&t});
  t.count++;
  t.changes++;
  return s;
}

// Makes the slot hold v (one reference moved in) in place of an equal
// value, which the caller releases.
Node *replace_slot(InternTable &t, uint32_t s, Node *v) {
  Node *old = t.slots[s].value;
  index_erase(t.by_node, s, address_hash(old), NodeKey{&t});
  t.slots[s].value = v;
  index_insert(t.by_node, s, address_hash(v), NodeKey{&t});
  t.changes++;
  return old;
}

// Takes the slot out of the table; its value's reference goes to the caller.
Node *remove_slot(InternTable &t, uint32_t s) {
  Node *v = t.slots[s].value;
  brem_assert(v != nullptr);
  index_erase(t.by_hash, s, t.slots[s].hash, HashKey{&t});
  index_erase(t.by_node, s, address_hash(v), NodeKey{&t});
  t.slots[s].value = nullptr;
  t.free_slots.push_back(s);
  t.count--;
  t.changes++;
  return v;
}

// Stores v (one reference moved in) under hash h: an equal stored value
// is replaced by v in its slot, else v gets a new slot.
uint32_t store(InternTable &t, Node *v, uint64_t h) {
  uint32_t s = slot_of_equal(t, v, h);
  if (s == InternTable::NO_SLOT) return add_slot(t, v, h);
  release_value(replace_slot(t, s, v));
  return s;
}

} // namespace

InternTable::iterator InternTable::find(const Value &v) {
  brem_assert(v != nullptr);
  HashMemo memo;
  uint64_t h = hash_value(*this, v, memo);
  return {this, slot_of_equal(*this, v, h)};
}

uint64_t structural_hash(const Node *v) {
  brem_assert(v != nullptr);
  HashMemo memo;
  return hash_value(intern_table(), v, memo);
}

// ------------------------------------------------------------ the table

namespace {

// Owns the table for the process. Being a function-local static, it is
// destroyed at exit in reverse order of creation relative to the other
// global tables; finalisers must not run by then.
struct InternTableHolder {
  InternTable table;
  ~InternTableHolder() {
    finalisers_enabled = false;
    destroy_intern_table();
  }
};

} // namespace

InternTable &intern_table() {
  static InternTableHolder holder;
  return holder.table;
}

InternTable::iterator intern_set_insert(InternTable &table, Value v) {
  brem_assert(v != nullptr);
  HashMemo memo;
  uint64_t h = hash_value(table, v, memo);
  return {&table, store(table, v, h)};
}

InternTable::iterator intern_set_insert_hashed(InternTable &table, Value v,
                                               uint64_t hash) {
  brem_assert(v != nullptr);
  return {&table, store(table, v, hash)};
}

uint64_t atom_structural_hash(const Node *atom) {
  brem_assert(is_atom(atom));
  return atom_hash(atom);
}

uint64_t app_structural_hash(uint64_t fun_hash, uint64_t arg_hash) {
  return app_hash(fun_hash, arg_hash);
}

void intern_set_erase(InternTable &table, InternTable::iterator it) {
  brem_assert(it.slot != InternTable::NO_SLOT);
  release_value(remove_slot(table, it.slot));
}

namespace {

// True when releasing the table's values might run a finaliser: some node
// reachable from them is a pending ((todo X) Y) while finalisers are on.
bool may_run_finalisers(const InternTable &t) {
  if (!todo_finaliser || !finalisers_enabled) return false;
  std::vector<const Node *> stack;
  std::vector<const Node *> seen_cells; // address set, open addressing
  size_t seen_used = 0;
  auto first_visit = [&](const Node *n) {
    if (2 * (seen_used + 1) > seen_cells.size()) {
      std::vector<const Node *> old;
      old.swap(seen_cells);
      seen_cells.assign(old.empty() ? 1024 : old.size() * 2, nullptr);
      for (const Node *o : old) {
        if (!o) continue;
        size_t m = seen_cells.size() - 1, i = (size_t)address_hash(o) & m;
        while (seen_cells[i]) i = (i + 1) & m;
        seen_cells[i] = o;
      }
    }
    size_t m = seen_cells.size() - 1, i = (size_t)address_hash(n) & m;
    for (; seen_cells[i]; i = (i + 1) & m)
      if (seen_cells[i] == n) return false;
    seen_cells[i] = n;
    seen_used++;
    return true;
  };
  for (const InternTable::Slot &s : t.slots)
    if (s.value) stack.push_back(s.value);
  while (!stack.empty()) {
    const Node *n = stack.back();
    stack.pop_back();
    if (node_refs(n) > 1 && !first_visit(n)) continue;
    if (is_atom(n)) {
      if (atom_chars(n)[0] == '\n')
        for (int64_t i = (int64_t)node_aux(n) - 1; i >= 0; i--)
          if (Node *c = cray_slot(n, i)) stack.push_back(c);
      continue;
    }
    const Node *f = app_fun(n);
    if (is_app(f) && atom_is(app_fun(f), "todo")) return true;
    stack.push_back(app_arg(n));
    stack.push_back(f);
  }
  return false;
}

} // namespace

void destroy_intern_table() {
  InternTable &table = intern_table();
  if (!may_run_finalisers(table)) {
    // No release can run any code: the order does not matter.
    for (uint32_t s = 0; s < table.slots.size(); s++)
      if (table.slots[s].value) release_value(remove_slot(table, s));
  }
  // Smallest first in the structural order, as the finalisers see it. A
  // finaliser may intern or unintern values meanwhile: then the remaining
  // elements are ordered again.
  std::vector<uint32_t> order;
  size_t next = 0;
  uint64_t seen_changes = table.changes - 1;
  while (!table.empty()) {
    if (table.changes != seen_changes) {
      order.clear();
      for (uint32_t s = 0; s < table.slots.size(); s++)
        if (table.slots[s].value) order.push_back(s);
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return compare_nodes(table.slots[a].value, table.slots[b].value) < 0;
      });
      next = 0;
    }
    brem_assert(next < order.size());
    Node *v = remove_slot(table, order[next++]);
    seen_changes = table.changes;
    release_value(v);
  }
  table.slots.clear();
  table.free_slots.clear();
}

// ------------------------------------------------------------ interning

namespace {

struct InternFrame {
  Value v;       // the value being interned (one reference)
  uint64_t hash; // its structural hash
  Value fun;     // its interned function part, once known
  int stage;     // 0 look up, 1 function part done, 2 argument part done
};

} // namespace

Value intern_value(Value v) {
  brem_assert(v != nullptr);
  InternTable &table = intern_table();
  HashMemo memo;
  std::vector<InternFrame> stack;
  stack.push_back({v, hash_value(table, v, memo), nullptr, 0});
  Value result = nullptr; // the answer of the frame finished last
  while (!stack.empty()) {
    size_t top = stack.size() - 1;
    Value w = stack[top].v;
    uint64_t h = stack[top].hash;
    switch (stack[top].stage) {
    case 0: {
      uint32_t s = slot_of_equal(table, w, h);
      if (s != InternTable::NO_SLOT) {
        // An equal value is stored: share it.
        result = copy_value(table.slots[s].value);
        release_value(w);
        stack.pop_back();
        break;
      }
      if (is_atom(w)) {
        // One reference for the table, one for the answer.
        retain_node(w);
        store(table, w, h);
        result = w;
        stack.pop_back();
        break;
      }
      stack[top].stage = 1;
      Node *f = app_fun(w);
      stack.push_back({copy_value(f), known_hash(table, f, memo), nullptr, 0});
      break;
    }
    case 1: {
      stack[top].fun = result;
      stack[top].stage = 2;
      Node *x = app_arg(w);
      stack.push_back({copy_value(x), known_hash(table, x, memo), nullptr, 0});
      break;
    }
    default: {
      Value f = stack[top].fun;
      Value x = result;
      if (f == app_fun(w) && x == app_arg(w)) {
        // Both parts are already the shared nodes: store w itself.
        release_value(f);
        release_value(x);
        retain_node(w);
        store(table, w, h);
        result = w;
      } else {
        // (F X) with F ~ F', X ~ X'  =>  store the new node (F' X'), whose
        // hash is w's.
        Value n = make_application(f, x);
        retain_node(n);
        store(table, n, h);
        release_value(w);
        result = n;
      }
      stack.pop_back();
      break;
    }
    }
  }
  return result;
}

void unintern_value(Value v) {
  brem_assert(v != nullptr);
  InternTable &table = intern_table();
  // Each step holds a part w of v and, once an equal value s was found
  // above it, the matching part of s as a search key: the table holds at
  // most one value equal to w, so searching for that part finds the same
  // element, and finds a stored part at its own node without walking w.
  // Function parts are visited, with everything below them, before the
  // argument parts: the function part sits on top of the stack.
  struct Step {
    Value w;    // one reference
    Value twin; // null, or a value equal to w (one reference)
  };
  std::vector<Step> stack;
  stack.push_back({v, nullptr});
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    Value w = step.w;
    bool normal = is_normal_form(copy_value(w));
    auto it = table.end();
    if (!normal) it = table.find(step.twin ? step.twin : w);
    if (it != table.end()) {
      Value s = copy_value(*it); // stays alive past the erase
      intern_set_erase(table, it);
      if (is_app(w)) {
        stack.push_back({copy_value(app_arg(w)), copy_value(app_arg(s))});
        stack.push_back({copy_value(app_fun(w)), copy_value(app_fun(s))});
      }
      release_value(s);
    }
    if (step.twin) release_value(step.twin);
    release_value(w);
  }
}
