// intern_definitions.cpp - the start-up interning of every definition; see
// intern_definitions.h.
//
// The sharing is found by hash-consing bottom-up (once both parts of a node
// are shared nodes, an equal node has the very same parts), so only the
// values that stay in the InternTable go through its structural order; a
// long chain of redexes is never compared against its own suffixes. The
// walk keeps an explicit stack.
#include "language/intern_definitions.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "language/define.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/map.h"
#include "runtime/word_math.h"

namespace {

inline uint64_t pair_key(const Node *f, const Node *x) {
  return mix64(mix64((uint64_t)(uintptr_t)f) ^ (uint64_t)(uintptr_t)x);
}

// The shared applications, as an open-addressing set of nodes keyed by
// their two parts (a shared node's parts are shared nodes, so the node
// itself is its key). Linear probing over any number of cells (a key picks
// its first cell by its high bits times the count), filled to three
// quarters at most; nothing is ever removed. A cell holds the node's
// address in its low 48 bits and 16 bits of the key above them, so a probe
// reads a node only when those bits match.
struct SharedApps {
  static constexpr int TAG_SHIFT = 48;
  static constexpr uint64_t ADDRESS_MASK = (uint64_t(1) << TAG_SHIFT) - 1;
  std::vector<uint64_t> cells; // 0: empty
  size_t used = 0;

  static Node *node_of(uint64_t cell) { return (Node *)(cell & ADDRESS_MASK); }
  static uint64_t tag_of(uint64_t key) { return key & 0xFFFF; }
  size_t home(uint64_t key) const {
    return (size_t)(((unsigned __int128)key * cells.size()) >> 64);
  }

  // Room for about n nodes without growing.
  void reserve(size_t n) {
    if (cells.empty()) cells.assign(n + n / 3 + 1024, 0);
  }
  // Nodes to add before the next search, in batches whose cells are
  // fetched ahead, so that their cache misses overlap.
  std::vector<Node *> later;

  void add_later(Node *n) {
    later.push_back(n);
    if (later.size() >= 4096) add_pending();
  }
  void add_pending() {
    constexpr size_t AHEAD = 16;
    if (4 * (used + later.size()) > 3 * cells.size()) {
      for (Node *n : later) add(n);
      later.clear();
      return;
    }
    size_t m = later.size();
    for (size_t i = 0; i < m && i < AHEAD; i++)
      __builtin_prefetch(&cells[home(pair_key(app_fun(later[i]),
                                              app_arg(later[i])))]);
    for (size_t i = 0; i < m; i++) {
      if (i + AHEAD < m) {
        Node *a = later[i + AHEAD];
        __builtin_prefetch(&cells[home(pair_key(app_fun(a), app_arg(a)))]);
      }
      add(later[i]);
    }
    later.clear();
  }
  Node *find(const Node *f, const Node *x) {
    if (!later.empty()) add_pending();
    if (cells.empty()) return nullptr;
    uint64_t key = pair_key(f, x);
    for (size_t i = home(key); cells[i];
         i = i + 1 == cells.size() ? 0 : i + 1) {
      if ((cells[i] >> TAG_SHIFT) != tag_of(key)) continue;
      Node *n = node_of(cells[i]);
      if (app_fun(n) == f && app_arg(n) == x) return n;
    }
    return nullptr;
  }
  void add(Node *n) {
    brem_assert(((uint64_t)(uintptr_t)n & ~ADDRESS_MASK) == 0);
    if (4 * (used + 1) > 3 * cells.size()) {
      std::vector<uint64_t> old;
      old.swap(cells);
      cells.assign(old.empty() ? 1024 : old.size() + old.size() / 2, 0);
      used = 0;
      for (uint64_t o : old)
        if (o) add(node_of(o));
    }
    uint64_t key = pair_key(app_fun(n), app_arg(n));
    size_t i = home(key);
    while (cells[i]) i = i + 1 == cells.size() ? 0 : i + 1;
    cells[i] = (uint64_t)(uintptr_t)n | (tag_of(key) << TAG_SHIFT);
    used++;
  }
};

// A shared node with its structural hash. It is fresh when the walk made
// it shared just now for a node reached only through the node above it:
// no node walked before can have it as a part.
struct Shared {
  Node *node;
  uint64_t hash;
  bool fresh = false;
};

// Original node held more than once -> its shared node (borrowed; the
// originals stay alive until the pass is over, so no address is reused).
struct SeenNodes {
  struct Cell {
    Node *original; // null: empty
    Shared shared;
  };
  std::vector<Cell> cells;
  size_t used = 0;

  const Shared *find(const Node *n) const {
    if (cells.empty()) return nullptr;
    size_t mask = cells.size() - 1;
    for (size_t i = (size_t)mix64((uint64_t)(uintptr_t)n) & mask;
         cells[i].original; i = (i + 1) & mask)
      if (cells[i].original == n) return &cells[i].shared;
    return nullptr;
  }
  void add(Node *n, Shared shared) {
    if (2 * (used + 1) > cells.size()) {
      std::vector<Cell> old;
      old.swap(cells);
      cells.assign(old.empty() ? 64 : old.size() * 2, Cell{nullptr, {}});
      used = 0;
      for (Cell &o : old)
        if (o.original) add(o.original, o.shared);
    }
    size_t mask = cells.size() - 1;
    size_t i = (size_t)mix64((uint64_t)(uintptr_t)n) & mask;
    while (cells[i].original) i = (i + 1) & mask;
    cells[i] = {n, shared};
    used++;
  }
};

struct SharedNodes {
  // Each holds one reference to every shared node it lists.
  std::unordered_map<std::string, Shared> atoms; // text -> shared atom
  SharedApps apps;
  SeenNodes seen;
  std::vector<Value> originals;
};

// A node becomes shared: it joins the InternTable when it is in normal
// form. Parts become shared before the nodes above them.
void note_shared(Shared s) {
  if (node_is_normal_form(s.node))
    intern_set_insert_hashed(intern_table(), copy_value(s.node), s.hash);
}

Shared share_atom(SharedNodes &s, Node *a) {
  std::string text((const char *)atom_chars(a), (size_t)atom_length_of(a));
  auto [it, fresh] = s.atoms.emplace(std::move(text), Shared{a, 0});
  if (fresh) {
    retain_node(a);
    it->second.hash = atom_structural_hash(a);
    note_shared(it->second);
  }
  return it->second;
}

// The shared atom equal to the original atom a.
Shared share_atom_node(SharedNodes &s, Node *a) {
  bool held_more = node_refs(a) > 1;
  if (held_more)
    if (const Shared *shared = s.seen.find(a)) return *shared;
  Shared shared = share_atom(s, a);
  if (held_more) s.seen.add(a, shared);
  return shared;
}

// (F X) with F ~ F', X ~ X' => the shared (F' X'); n itself when its parts
// are shared already. held_more tells whether n is reached more than once.
Shared share_application(SharedNodes &s, Node *n, Shared f, Shared x,
                         bool held_more) {
  uint64_t h = app_structural_hash(f.hash, x.hash);
  // With a fresh part, no equal node can have been shared before.
  if (!f.fresh && !x.fresh)
    if (Node *found = s.apps.find(f.node, x.node)) return {found, h};
  Node *shared;
  if (f.node == app_fun(n) && x.node == app_arg(n)) {
    retain_node(n);
    shared = n;
  } else {
    shared = make_application(copy_value(f.node), copy_value(x.node));
  }
  s.apps.add_later(shared);
  note_shared({shared, h});
  return {shared, h, !held_more};
}

// The shared forms of finished nodes, with the hashes of the applications
// among them (an atom's hash is computed again when it is popped): a deep
// term of atoms and applications keeps one word per pending atom.
struct SharedStack {
  std::vector<Node *> nodes;
  std::vector<uint64_t> app_hashes;
  // The low bit of an entry marks a fresh node (nodes are 8-byte aligned).
  void push(Shared x) {
    nodes.push_back((Node *)((uintptr_t)x.node | (x.fresh ? 1 : 0)));
    if (is_app(x.node)) app_hashes.push_back(x.hash);
  }
  Shared pop() {
    uintptr_t bits = (uintptr_t)nodes.back();
    nodes.pop_back();
    Node *n = (Node *)(bits & ~uintptr_t(1));
    if (is_atom(n)) return {n, atom_structural_hash(n)};
    uint64_t h = app_hashes.back();
    app_hashes.pop_back();
    return {n, h, (bits & 1) != 0};
  }
};

Node *share_term(SharedNodes &s, Node *root) {
  // A work item is a node, its low bit set once both parts are done (nodes
  // are 8-byte aligned), so a deep term costs one word per pending level.
  std::vector<uintptr_t> work{(uintptr_t)root};
  SharedStack done; // shared forms of finished nodes
  while (!work.empty()) {
    uintptr_t item = work.back();
    work.pop_back();
    Node *n = (Node *)(item & ~uintptr_t(1));
    if (!(item & 1)) {
      if (node_refs(n) > 1) {
        if (const Shared *shared = s.seen.find(n)) {
          done.push(*shared);
          continue;
        }
      }
      if (is_atom(n)) {
        done.push(share_atom_node(s, n));
        continue;
      }
      // The parts in order, function part first: an atom function part at
      // once, an atom argument part when the node is done (after all of
      // the function part); application parts through the stack.
      work.push_back((uintptr_t)n | 1);
      if (is_app(app_arg(n))) work.push_back((uintptr_t)app_arg(n));
      if (is_app(app_fun(n)))
        work.push_back((uintptr_t)app_fun(n));
      else
        done.push(share_atom_node(s, app_fun(n)));
      continue;
    }
    Shared x =
        is_atom(app_arg(n)) ? share_atom_node(s, app_arg(n)) : done.pop();
    Shared f = done.pop();
    bool held_more = node_refs(n) > 1;
    Shared shared = share_application(s, n, f, x, held_more);
    if (held_more) s.seen.add(n, shared);
    done.push(shared);
  }
  brem_assert(done.nodes.size() == 1);
  return done.pop().node;
}

} // namespace

void intern_definitions() {
  destroy_intern_table(); // erase every entry
  SharedNodes s;
  // A parsed program has about as many applications as bytes of text.
  s.apps.reserve((size_t)defined_program_bytes);
  for (auto &e : definition_table()) {
    Node *shared = share_term(s, e.second);
    s.originals.push_back(e.second);
    e.second = copy_value(shared);
  }
  for (auto &e : s.atoms) release_value(e.second.node);
  s.apps.add_pending();
  for (uint64_t c : s.apps.cells)
    if (c) release_value(SharedApps::node_of(c));
  for (Value v : s.originals) release_value(v);
}
