// check.cpp - the program checker; see check.h for the steps and their
// order.
//
// Each step is one function over a map of definitions. The steps that only
// rewrite values iterate the map directly; the marker step evaluates on the
// machine, which may add or replace entries of the DefinitionTable, so it
// steps from key to key instead. Local structures (pending map, visited
// set, referrer index, taint sets) own their keys and texts and are freed
// before every return.
//
// Every term walk here keeps an explicit stack; the name lists, rewrites,
// interning and annotation it calls do the same.
#include "language/check.h"

#include <unordered_map>
#include <vector>

#include "kinds/show.h"
#include "language/intern_definitions.h"
#include "language/layout.h"
#include "language/namelist.h"
#include "language/names.h"
#include "language/registry.h"
#include "language/rewrite.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/map.h"
#include "runtime/message_text.h"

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

// True when term (kept) has an atom whose text begins with c. The walk
// goes down function parts and keeps the argument parts still to visit on
// a stack: its first entries in a buffer of its own, the rest on the heap,
// so the many small terms of a run-time text cost no allocation.
bool has_atom_beginning(const Node *term, uint8_t c) {
  constexpr size_t LOCAL = 64;
  const Node *local[LOCAL];
  size_t in_local = 0;
  std::vector<const Node *> more; // used only while local is full
  const Node *t = term;
  for (;;) {
    while (is_app(t)) {
      if (in_local < LOCAL) local[in_local++] = app_arg(t);
      else more.push_back(app_arg(t));
      t = app_fun(t);
    }
    if (atom_chars(t)[0] == c) return true;
    if (!more.empty()) {
      t = more.back();
      more.pop_back();
    } else if (in_local > 0) {
      t = local[--in_local];
    } else {
      return false;
    }
  }
}

// True when a name found in neither map would be a definition of known.
bool is_known(const NameValueMap *known, const ByteString &name) {
  return known && known->count(name) != 0;
}

bool is_builtin_name(const ByteString &name) {
  return registry_find_text(name->data, name->length) != nullptr;
}

// The report of an offending binder form in the definition key.
void report_funky(ErrorReport &r, const ByteString &key, Value offender) {
  ByteString shown = show_value(offender);
  ByteString tip = abbreviate_without_braces(share_bytes(shown));
  if (key->length == 0) {
    set_failure(r, "funky",
                join_texts(make_bytes("Funky key in expression "), shown,
                           make_bytes(".")),
                make_bytes(""), tip);
  } else {
    set_failure(r, "funky",
                join_texts(make_bytes("Funky key in expression "), shown,
                           make_bytes(" in function "), share_bytes(key),
                           make_bytes(".")),
                shorten_text(share_bytes(key)), tip);
  }
}

// ------------------------------------------------------------ unbound locals

// The free-variable set of a term (bit i for the letter 'a' + i), by the
// rules of node annotation but without writing any header:
//   letter atom c         {c}; any other atom {}
//   ((\ w) B)             free(B) - free((\ w))
//   (({ w) E)             free(E)
//   ((({ w) E) B)         free((({ w) E)) | (free(B) - free(w))
//   (F X)                 free(F) | free(X)
// Nodes held more than once are computed once. The start-up driver's free
// set: it interns its definitions before they are annotated.
uint32_t free_letters(Node *root) {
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

// ------------------------------------------------------------ start-up

// Erases every definition of the DefinitionTable that mentions an
// undefined name, directly or through the definitions it mentions; a
// prelude name gets its prelude version back. Empties the PreludeSnapshot
// at the end.
void clean_tainted() {
  NameValueMap &defs = definition_table();
  NameSet removed = dependents_of_undefined(defs, nullptr);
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

void annotate_definitions() {
  for (auto &e : definition_table()) annotate_in_place(e.second);
}

bool run_checks(ErrorReport &r) {
  NameValueMap &defs = definition_table();
  define_struct_layout_table();
  expand_all_pair_binders(defs);
  if (!check_funky_keys(defs, r)) return false;
  if (!check_alive(defs, nullptr, " references undefined ", r)) return false;
  clean_tainted();
  if (!rename_binders(defs, r)) return false;
  if (!check_arity(defs, r)) return false;
  // Before any evaluation: a closed marker must not reach an open term.
  if (!check_locals(defs, free_letters, abbreviate_balanced, r)) return false;
  wrap_all_places(defs);
  intern_definitions();
  annotate_definitions();
  return true;
}

} // namespace

// ------------------------------------------------------------ the steps

void expand_all_pair_binders(NameValueMap &defs) {
  // A definition with no strict let has no pair binder to expand.
  for (auto &e : defs)
    if (has_atom_beginning(e.second, '{'))
      e.second = expand_pair_binders(e.second);
}

bool check_funky_keys(const NameValueMap &defs, ErrorReport &r) {
  for (auto &e : defs) {
    Value found = find_funky_key(copy_value(e.second));
    if (is_app(found)) {
      report_funky(r, e.first, found);
      return false;
    }
    release_value(found);
  }
  return true;
}

bool check_alive(const NameValueMap &defs, const NameValueMap *known,
                 const char *undefined, ErrorReport &r) {
  brem_assert(undefined != nullptr);
  NameTextMap pending; // name -> referrer
  NameSet visited;
  pending.emplace(make_bytes(""), make_bytes(""));
  bool ok = true;
  while (!pending.empty()) {
    auto it = pending.begin();
    ByteString name = it->first, referrer = it->second;
    pending.erase(it);
    name_set_insert(visited, share_bytes(name));
    auto def = defs.find(name);
    if (def != defs.end()) {
      for (ByteString n : mentioned_names(def->second)) {
        if (visited.count(n)) {
          release_bytes(n);
          continue;
        }
        // pending[n] := name, inserting n or overwriting its referrer.
        assign_bytes(name_text_map_find_or_insert(pending, n), name);
      }
    } else if (!is_known(known, name)) {
      // Only a definition already visited refers: the main expression is
      // always there.
      brem_assert(name->length != 0 && defs.count(referrer) != 0);
      ByteString who = referrer->length == 0 ? make_bytes("TOP")
                                             : share_bytes(referrer);
      set_failure(r, "alive",
                  join_texts(make_bytes("Alive function "), share_bytes(who),
                             make_bytes(undefined), share_bytes(name),
                             make_bytes(".")),
                  shorten_text(who), shorten_text(share_bytes(name)));
      ok = false;
    }
    release_bytes(referrer);
    release_bytes(name);
    if (!ok) break;
  }
  free_name_text_map(pending);
  free_name_set(visited);
  return ok;
}

NameSet dependents_of_undefined(const NameValueMap &defs,
                                const NameValueMap *known) {
  NameTextMultimap referrers; // mentioned name -> definition mentioning it
  NameSet tainted, removed, next;
  for (auto &e : defs) {
    for (ByteString n : mentioned_names(e.second)) {
      bool defined = defs.count(n) != 0 || is_known(known, n);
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
  return removed;
}

bool rename_binders(NameValueMap &defs, ErrorReport &r) {
  for (auto &e : defs) {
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
                    join_texts(make_bytes("Place error in function "),
                               share_bytes(e.first), make_bytes(".")),
                    shorten_text(share_bytes(e.first)), make_bytes(""));
      return false;
    }
    // The letters bound so far; each renamed name takes the first free one.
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

bool check_arity(const NameValueMap &defs, ErrorReport &r) {
  for (auto &e : defs) {
    int count = 0;
    // ((\ y) b): one more parameter, then b.
    for (const Node *v = e.second; binder_kind_of(v) == 'u'; v = app_arg(v)) {
      if (++count <= MAX_ARITY) continue;
      set_failure(r, "arity",
                  join_texts(make_bytes("Arity of function "),
                             share_bytes(e.first),
                             make_bytes(" may not exceed ten.")),
                  shorten_text(share_bytes(e.first)), make_bytes(""));
      return false;
    }
  }
  return true;
}

bool check_locals(const NameValueMap &defs, uint32_t (*free_set)(Node *term),
                  ByteString (*shorten)(ByteString name), ErrorReport &r) {
  brem_assert(free_set != nullptr && shorten != nullptr);
  for (auto &e : defs) {
    uint32_t fv = free_set(e.second);
    if (fv == 0) continue;
    char letter[2] = {(char)('a' + __builtin_ctz(fv)), 0};
    if (e.first->length == 0)
      set_failure(r, "local",
                  join_texts(make_bytes("Local variable "), make_bytes(letter),
                             make_bytes(" unbound.")),
                  make_bytes(""), make_bytes(letter));
    else
      set_failure(r, "local",
                  join_texts(make_bytes("Local variable "), make_bytes(letter),
                             make_bytes(" unbound in function "),
                             share_bytes(e.first), make_bytes(".")),
                  shorten(share_bytes(e.first)), make_bytes(letter));
    return false;
  }
  return true;
}

void wrap_all_places(NameValueMap &defs) {
  NameValueMap &table = definition_table();
  bool own = &defs == &table;
  auto it = defs.begin();
  while (it != defs.end()) {
    // The installed entry of a definition compiled at run time.
    Value *installed = nullptr;
    Value current = it->second;
    if (!own && it->first->length != 0) {
      auto d = table.find(it->first);
      brem_assert(d != table.end());
      installed = &d->second;
      if (!(is_atom(*installed) && atom_chars(*installed)[0] == ')'))
        current = *installed;
    }
    bool marked = has_atom_beginning(current, '`');
    if (!marked && current == it->second &&
        (!installed || *installed == current)) {
      // Wrapping would give an equal term, and nothing is to be replaced.
      ++it;
      continue;
    }
    ByteString key = share_bytes(it->first);
    Value wrapped = marked ? wrap_places(share_bytes(key), copy_value(current))
                           : copy_value(current);
    if (installed) name_value_map_set(table, share_bytes(key), copy_value(wrapped));
    name_value_map_set(defs, share_bytes(key), wrapped);
    it = defs.upper_bound(key);
    release_bytes(key);
  }
}

// ------------------------------------------------------------ helpers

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

void set_failure(ErrorReport &r, const char *kind, ByteString say,
                 ByteString vip, ByteString tip) {
  set_report_field(r.kind, make_bytes(kind));
  set_report_field(r.say, say);
  set_report_field(r.vip, vip);
  set_report_field(r.tip, tip);
}

ByteString join_texts(ByteString a, ByteString b, ByteString c, ByteString d,
                      ByteString e) {
  append_bytes(a, b);
  if (c) append_bytes(a, c);
  if (d) append_bytes(a, d);
  if (e) append_bytes(a, e);
  return a;
}

// ------------------------------------------------------------ start-up

void compile_program(ErrorReport &report) {
  ErrorReport r = make_error_report();
  run_checks(r);
  assign_error_report(report, r);
  destroy_error_report(r);
}
