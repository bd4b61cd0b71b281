// check.cpp - the program checker; see check.h for the passes.
//
// Each pass is one function over the DefinitionTable. The passes that only
// rewrite values iterate the table directly; the marker pass evaluates on
// the machine, which may add or replace entries, so it steps from key to
// key instead. Local structures (pending map, visited set, referrer index,
// taint sets) own their keys and texts and are freed before every return.
//
// Every term walk here keeps an explicit stack; the name lists, rewrites,
// interning and annotation it calls do the same.
#include "language/check.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kinds/show.h"
#include "language/define.h"
#include "language/layout.h"
#include "language/namelist.h"
#include "language/names.h"
#include "language/registry.h"
#include "language/rewrite.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/map.h"
#include "runtime/text.h"

namespace {

constexpr int MAX_ARITY = 10;
constexpr int64_t MAX_BINDERS = 26;

// ------------------------------------------------------------ helpers

// True when the binder y is an atom whose text is a definable name; an
// application binder reads as the empty text and is not.
bool is_definable_binder(const Node *y) {
  if (is_app(y)) return false;
  return is_definable_name(atom_text(const_cast<Node *>(y)));
}

// The NUL literal (and any array atom) is data, never a name to resolve.
bool is_array_atom(const Node *n) {
  return is_atom(n) && atom_chars(n)[0] == '\n';
}

// Fills the failure fields of r (every text consumed).
void set_failure(ErrorReport &r, const char *kind, ByteString say,
                 ByteString vip, ByteString tip) {
  set_report_field(r.kind, make_bytes(kind));
  set_report_field(r.say, say);
  set_report_field(r.vip, vip);
  set_report_field(r.tip, tip);
}

// The texts a to e joined as one new text (every operand consumed).
ByteString join(ByteString a, ByteString b, ByteString c = nullptr,
                ByteString d = nullptr, ByteString e = nullptr) {
  ByteString r = a;
  append_bytes(r, b);
  if (c) append_bytes(r, c);
  if (d) append_bytes(r, d);
  if (e) append_bytes(r, e);
  return r;
}

// The global names of term (kept) that are not array data, each as a new
// text, in ascending order.
std::vector<ByteString> mentioned_names(const Value &term) {
  std::vector<ByteString> out;
  NameList names = unbound_names(copy_value(term));
  for (Node *p = names; is_app(p); p = app_arg(p)) {
    Node *n = app_fun(p);
    if (is_array_atom(n)) continue;
    out.push_back(atom_text(n));
  }
  release_value(names);
  return out;
}

// True when term (kept) has an atom whose text begins with c.
bool has_atom_beginning(const Node *term, uint8_t c) {
  std::vector<const Node *> stack{term};
  while (!stack.empty()) {
    const Node *t = stack.back();
    stack.pop_back();
    if (is_atom(t)) {
      if (atom_chars(t)[0] == c) return true;
      continue;
    }
    stack.push_back(app_arg(t));
    stack.push_back(app_fun(t));
  }
  return false;
}

// ------------------------------------------------------------ funky keys

// The report of an offending binder form in the definition key.
void report_funky(ErrorReport &r, const ByteString &key, Value offender) {
  ByteString shown = show_value(offender);
  ByteString tip = abbreviate_without_braces(share_bytes(shown));
  if (key->length == 0) {
    set_failure(r, "funky",
                join(make_bytes("Funky key in expression "), shown,
                     make_bytes(".")),
                make_bytes(""), tip);
  } else {
    set_failure(r, "funky",
                join(make_bytes("Funky key in expression "), shown,
                     make_bytes(" in function "), share_bytes(key),
                     make_bytes(".")),
                shorten_text(share_bytes(key)), tip);
  }
}

bool check_funky_keys(ErrorReport &r) {
  for (auto &e : definition_table()) {
    Value found = find_funky_key(copy_value(e.second));
    if (is_app(found)) {
      report_funky(r, e.first, found);
      return false;
    }
    release_value(found);
  }
  return true;
}

// ------------------------------------------------------------ reachability

// Visits the names reachable from the main expression, smallest pending
// name first; the first undefined one fails "alive" with the definition
// that last mentioned it as the referrer.
bool check_alive(ErrorReport &r) {
  NameValueMap &defs = definition_table();
  NameTextMap pending; // name -> referrer
  NameSet visited;
  pending.emplace(make_bytes(""), make_bytes("nowhere"));
  bool ok = true;
  while (!pending.empty()) {
    auto it = pending.begin();
    ByteString name = it->first, referrer = it->second;
    pending.erase(it);
    name_set_insert(visited, share_bytes(name));
    auto def = defs.find(name);
    if (def == defs.end()) {
      // Only a definition already visited (or the main expression) refers.
      brem_assert(defs.count(referrer) != 0);
      ByteString who = referrer->length == 0 ? make_bytes("TOP")
                                             : share_bytes(referrer);
      set_failure(r, "alive",
                  join(make_bytes("Alive function "), share_bytes(who),
                       make_bytes(" references undefined "),
                       share_bytes(name), make_bytes(".")),
                  shorten_text(who), shorten_text(share_bytes(name)));
      release_bytes(referrer);
      release_bytes(name);
      ok = false;
      break;
    }
    for (ByteString n : mentioned_names(def->second)) {
      if (visited.count(n)) {
        release_bytes(n);
        continue;
      }
      // pending[n] := name, inserting n or overwriting its referrer.
      assign_bytes(name_text_map_find_or_insert(pending, n), name);
    }
    release_bytes(referrer);
    release_bytes(name);
  }
  free_name_text_map(pending);
  free_name_set(visited);
  return ok;
}

// ------------------------------------------------------------ taint cleanup

bool is_builtin_name(const ByteString &name) {
  return registry_find_text(name->data, name->length) != nullptr;
}

// Erases every definition that mentions an undefined name, directly or
// through the definitions it mentions; a prelude name gets its prelude
// version back. A builtin placeholder is never tainted: it mentions only
// Z, which always comes back, and erasing it would leave the names that
// stand for builtins undefined. Empties the PreludeSnapshot at the end.
void clean_tainted() {
  NameValueMap &defs = definition_table();
  NameTextMultimap referrers; // mentioned name -> definition mentioning it
  NameSet tainted, removed, next;
  for (auto &e : defs) {
    for (ByteString n : mentioned_names(e.second)) {
      bool defined = defs.count(n) != 0;
      name_text_multimap_insert(referrers, n, share_bytes(e.first));
      if (!defined && !is_builtin_name(e.first))
        name_set_insert(tainted, share_bytes(e.first));
    }
  }
  while (!tainted.empty()) {
    free_name_set(next);
    for (const ByteString &t : tainted) {
      name_set_insert(removed, share_bytes(t));
      auto range = referrers.equal_range(t);
      for (auto it = range.first; it != range.second; ++it) {
        const ByteString &d = it->second;
        if (!removed.count(d) && !is_builtin_name(d))
          name_set_insert(next, share_bytes(d));
      }
    }
    free_name_set(tainted);
    tainted = copy_name_set(next);
  }
  free_name_set(next);
  free_name_text_multimap(referrers);

  NameValueMap &snapshot = prelude_snapshot();
  for (const ByteString &d : removed) {
    // The main expression reaches no undefined name after the alive check.
    brem_assert(d->length != 0);
    auto s = snapshot.find(d);
    if (s != snapshot.end())
      name_value_map_set(defs, share_bytes(d), copy_value(s->second));
    else
      name_value_map_erase(defs, share_bytes(d));
  }
  free_name_set(removed);
  free_name_value_map(snapshot);
}

// ------------------------------------------------------------ binder renaming

// Renames every binder that is not one letter to the first letter the
// definition does not bind yet; more than 26 binder names fail "place".
bool rename_binders(ErrorReport &r) {
  for (auto &e : definition_table()) {
    NameList others = nonletter_binders(copy_value(e.second));
    NameList letters = letter_binders(copy_value(e.second));
    if (list_length(copy_value(others)) + list_length(copy_value(letters)) >
        MAX_BINDERS) {
      release_value(others);
      release_value(letters);
      if (e.first->length == 0)
        set_failure(r, "place", make_bytes("Place error."), make_bytes(""),
                    make_bytes(""));
      else
        set_failure(r, "place",
                    join(make_bytes("Place error in function "),
                         share_bytes(e.first), make_bytes(".")),
                    shorten_text(share_bytes(e.first)), make_bytes(""));
      return false;
    }
    bool used[26] = {};
    for (Node *p = letters; is_app(p); p = app_arg(p))
      used[atom_chars(app_fun(p))[0] - 'a'] = true;
    release_value(letters);
    Value v = e.second;
    for (Node *p = others; is_app(p); p = app_arg(p)) {
      int c = 0;
      while (used[c]) c++; // a free letter exists: at most 26 names in all
      brem_assert(c < 26);
      used[c] = true;
      v = rename_binder(v, normalize_name(atom_text(app_fun(p))),
                        (uint8_t)('a' + c));
    }
    e.second = v;
    release_value(others);
  }
  return true;
}

// ------------------------------------------------------------ arity

bool check_arity(ErrorReport &r) {
  for (auto &e : definition_table()) {
    int count = 0;
    const Node *v = e.second;
    // ((\ y) b): one more parameter, then b.
    while (is_app(v) && is_app(app_fun(v)) && is_atom(app_fun(app_fun(v))) &&
           atom_chars(app_fun(app_fun(v)))[0] == '\\') {
      if (++count > MAX_ARITY) {
        set_failure(r, "arity",
                    join(make_bytes("Arity of function "),
                         share_bytes(e.first),
                         make_bytes(" may not exceed ten.")),
                    shorten_text(share_bytes(e.first)), make_bytes(""));
        return false;
      }
      v = app_arg(v);
    }
  }
  return true;
}

// ------------------------------------------------------------ unbound locals

// The free-variable set of a term (bit i for the letter 'a' + i), by the
// rules of node annotation but without writing any header:
//   letter atom c         {c}; any other atom {}
//   ((\ w) B)             free(B) - free((\ w))
//   (({ w) E)             free(E)
//   ((({ w) E) B)         free((({ w) E)) | (free(B) - free(w))
//   (F X)                 free(F) | free(X)
// Nodes held more than once are computed once.
uint32_t free_letters(const Node *root) {
  // A work item is a node, its low bit set once both parts are on the
  // value stack (nodes are 8-byte aligned): one word per pending level.
  struct Item {
    uintptr_t bits;
    Item(const Node *n, bool ready) : bits((uintptr_t)n | (ready ? 1 : 0)) {}
    const Node *node() const { return (const Node *)(bits & ~uintptr_t(1)); }
    bool ready() const { return bits & 1; }
  };
  std::vector<Item> work{{root, false}};
  std::vector<uint32_t> values;
  std::unordered_map<const Node *, uint32_t> shared;
  auto atom_set = [](const Node *a) -> uint32_t {
    const uint8_t *t = atom_chars(a);
    return t[0] >= 'a' && t[0] <= 'z' && t[1] == 0 ? uint32_t(1) << (t[0] - 'a')
                                                    : 0;
  };
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    const Node *n = item.node();
    if (is_atom(n)) {
      values.push_back(atom_set(n));
      continue;
    }
    if (!item.ready()) {
      if (node_refs(n) > 1) {
        auto it = shared.find(n);
        if (it != shared.end()) {
          values.push_back(it->second);
          continue;
        }
      }
      // Atom parts are read when the node is done, not queued.
      work.push_back({n, true});
      if (is_app(app_arg(n))) work.push_back({app_arg(n), false});
      if (is_app(app_fun(n))) work.push_back({app_fun(n), false});
      continue;
    }
    uint32_t fx, ff;
    if (is_atom(app_arg(n))) {
      fx = atom_set(app_arg(n));
    } else {
      fx = values.back();
      values.pop_back();
    }
    if (is_atom(app_fun(n))) {
      ff = atom_set(app_fun(n));
    } else {
      ff = values.back();
      values.pop_back();
    }
    const Node *f = app_fun(n);
    uint32_t fv;
    if (is_app(f) && is_atom(app_fun(f)) && atom_chars(app_fun(f))[0] == '\\') {
      fv = fx & ~ff;
    } else if (is_app(f) && is_atom(app_fun(f)) &&
               atom_chars(app_fun(f))[0] == '{') {
      fv = fx;
    } else if (is_app(f) && is_app(app_fun(f)) &&
               is_atom(app_fun(app_fun(f))) &&
               atom_chars(app_fun(app_fun(f)))[0] == '{') {
      // Every binder is an atom once the funky check has passed.
      const Node *w = app_arg(app_fun(f));
      brem_assert(is_atom(w));
      fv = ff | (fx & ~atom_set(w));
    } else {
      fv = ff | fx;
    }
    if (node_refs(n) > 1) shared.emplace(n, fv);
    values.push_back(fv);
  }
  brem_assert(values.size() == 1);
  return values.back();
}

bool check_locals(ErrorReport &r) {
  for (auto &e : definition_table()) {
    uint32_t fv = free_letters(e.second);
    if (fv == 0) continue;
    char letter[2] = {(char)('a' + __builtin_ctz(fv)), 0};
    if (e.first->length == 0)
      set_failure(r, "local",
                  join(make_bytes("Local variable "), make_bytes(letter),
                       make_bytes(" unbound.")),
                  make_bytes(""), make_bytes(letter));
    else
      set_failure(r, "local",
                  join(make_bytes("Local variable "), make_bytes(letter),
                       make_bytes(" unbound in function "),
                       share_bytes(e.first), make_bytes(".")),
                  abbreviate_balanced(share_bytes(e.first)),
                  make_bytes(letter));
    return false;
  }
  return true;
}

// ------------------------------------------------------------ place markers

// Evaluation may add or replace entries, so the walk goes from key to the
// next key of the table as it stands after each definition.
void wrap_all_places() {
  NameValueMap &defs = definition_table();
  auto it = defs.begin();
  while (it != defs.end()) {
    if (!has_atom_beginning(it->second, '`')) {
      // No marker: wrapping would give the same term.
      ++it;
      continue;
    }
    ByteString key = share_bytes(it->first);
    Value wrapped = wrap_places(share_bytes(key), copy_value(it->second));
    name_value_map_set(defs, share_bytes(key), wrapped);
    it = defs.upper_bound(key);
    release_bytes(key);
  }
}

// ------------------------------------------------------------ interning

// Shares equal subterms of all definitions and leaves in the InternTable
// exactly the distinct subterms in normal form: the outcome of interning
// every definition into the emptied table and then erasing every entry
// that is not in normal form. The sharing is found by hash-consing
// bottom-up (once both parts of a node are shared nodes, an equal node has
// the very same parts), so only the values that stay in the table go
// through its structural order; a long chain of redexes is never compared
// against its own suffixes.
// splitmix64's finaliser: every input bit reaches the low bits that pick
// a cell.
inline uint64_t mix_address(uint64_t a) {
  a ^= a >> 30;
  a *= 0xBF58476D1CE4E5B9ull;
  a ^= a >> 27;
  a *= 0x94D049BB133111EBull;
  return a ^ (a >> 31);
}
inline uint64_t pair_key(const Node *f, const Node *x) {
  return mix_address(mix_address((uint64_t)(uintptr_t)f) ^
                     (uint64_t)(uintptr_t)x);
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
    for (size_t i = (size_t)mix_address((uint64_t)(uintptr_t)n) & mask;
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
    size_t i = (size_t)mix_address((uint64_t)(uintptr_t)n) & mask;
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

void annotate_definitions() {
  for (auto &e : definition_table()) annotate_in_place(e.second);
}

bool run_checks(ErrorReport &r) {
  define_struct_layout_table();
  // A definition with no strict let has no pair binder to expand.
  for (auto &e : definition_table())
    if (has_atom_beginning(e.second, '{'))
      e.second = expand_pair_binders(e.second);
  if (!check_funky_keys(r)) return false;
  if (!check_alive(r)) return false;
  clean_tainted();
  if (!rename_binders(r)) return false;
  if (!check_arity(r)) return false;
  // Before any evaluation: a closed marker must not reach an open term.
  if (!check_locals(r)) return false;
  wrap_all_places();
  intern_definitions();
  annotate_definitions();
  return true;
}

} // namespace

// ------------------------------------------------------------ interface

Value find_funky_key(Value term) {
  brem_assert(term != nullptr);
  std::vector<Node *> stack{term};
  Node *found = nullptr;
  while (!stack.empty() && !found) {
    Node *t = stack.back();
    stack.pop_back();
    if (is_atom(t)) continue; // an atom has no offender
    Node *f = app_fun(t), *x = app_arg(t);
    if (is_atom(f)) {
      stack.push_back(x); // (f x), f an atom: x only
      continue;
    }
    Node *h = app_fun(f), *y = app_arg(f);
    if (is_atom(h)) {
      if (atom_is(h, "\\")) {
        // ((\ y) b): the form itself, or b
        if (!is_definable_binder(y)) found = t;
        else stack.push_back(x);
      } else {
        // ((g y) x), g another atom: y, then x
        stack.push_back(x);
        stack.push_back(y);
      }
      continue;
    }
    if (atom_is(app_fun(h), "{")) {
      // ((({ w) e) b): the form itself, or e, then b
      if (!is_definable_binder(app_arg(h))) {
        found = t;
      } else {
        stack.push_back(x);
        stack.push_back(y);
      }
      continue;
    }
    // ((h y) x), h an application: (h y), then x
    stack.push_back(x);
    stack.push_back(f);
  }
  Value r = found ? copy_value(found) : make_empty_atom();
  release_value(term);
  return r;
}

void compile_program(ErrorReport &report) {
  ErrorReport r = make_error_report();
  run_checks(r);
  assign_error_report(report, r);
  destroy_error_report(r);
}
