// l.cpp - the run-time compilers load and road (see l.h).
//
// One call works on a local definition map (the empty name holds the main
// expression, every other key a normalised definition name) and a local
// no-memo set, both walked in ascending key order, so the main expression
// comes first and "the first failing definition" is the first in that
// order. The steps, in order:
//   brackets   the raw text passes the bracket and comma check  ("match",
//                                                                "comma")
//   pieces     main expression and definitions parsed, place markers
//              numbered; one-letter names fail ("lower"), "\" and "{"
//              fail ("built")
//   redefine   a name already in the DefinitionTable fails     ("roads")
//   pairs      pair binders expanded
//   funky      every binder must be a definable name           ("funky")
//   alive      (road) every name reachable from the main expression
//              must be local or defined                        ("alive")
//   closure    definitions depending on undefined names are dropped; the
//              main expression among them fails
//   place      at most 26 binder names; others renamed         ("place")
//   arity      at most ten leading lambdas                     ("arity")
//   install    the definitions enter the DefinitionTable
//   local      no unbound one-letter variable                  ("local")
//              a failure here withdraws what install entered
//   no-memo    NAME() names, dropped ones too, enter the NoMemoSet;
//              nothing leaves it
//   markers    closed marked expressions evaluated, others become place
//              records
//   intern     terms shared through the InternTable, which keeps only
//              their normal-form parts
//   evaluate   the main expression's value is the result
// The definitions are installed before any term is annotated (the local
// check and the markers annotate, and annotating an undefined global name
// is fatal), and the local check runs before any marker is evaluated, so
// the machine never meets an open term and a failed call leaves nothing
// half-installed.
//
// Every term walk used here (name lists, rewrites, annotation, interning)
// keeps an explicit stack. Nothing here is static: a marker or the main
// expression may call load or road again.
#include "primitives/l.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/show.h"
#include "kinds/zits.h"
#include "language/check.h"
#include "language/define.h"
#include "language/machine.h"
#include "language/namelist.h"
#include "language/names.h"
#include "language/parse.h"
#include "language/rewrite.h"
#include "language/source.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/map.h"
#include "runtime/text.h"

namespace {

constexpr int MAX_ARITY = 10;
constexpr int64_t MAX_BINDERS = 26;

struct Compilation {
  bool road;           // fill the report and walk reachability
  ErrorReport &report; // road's report
  NameValueMap locals; // "" -> main expression, name -> definition term
  NameSet no_memo;     // names of the NAME() pieces
};

// ------------------------------------------------------------ reports

// The texts joined as one new text (every operand consumed).
ByteString join(ByteString a, ByteString b, ByteString c = nullptr,
                ByteString d = nullptr, ByteString e = nullptr) {
  append_bytes(a, b);
  if (c) append_bytes(a, c);
  if (d) append_bytes(a, d);
  if (e) append_bytes(a, e);
  return a;
}

// Records a failure (texts consumed); load keeps no report.
void fail(Compilation &c, const char *kind, ByteString say, ByteString vip,
          ByteString tip) {
  if (!c.road) {
    release_bytes(say);
    release_bytes(vip);
    release_bytes(tip);
    return;
  }
  set_report_field(c.report.say, say);
  set_report_field(c.report.kind, make_bytes(kind));
  set_report_field(c.report.vip, vip);
  set_report_field(c.report.tip, tip);
}

ByteString empty() { return make_bytes(""); }

// ------------------------------------------------------------ helpers

// The NUL literal (and any array atom) is data, never a name.
bool is_array_atom(const Node *n) {
  return is_atom(n) && atom_chars(n)[0] == '\n';
}

// The names occurring free in term (kept), array data left out, each as a
// new text in ascending order.
std::vector<ByteString> free_names(const Value &term) {
  std::vector<ByteString> out;
  NameList names = unbound_names(copy_value(term));
  for (Node *p = names; is_app(p); p = app_arg(p)) {
    Node *n = app_fun(p);
    if (!is_array_atom(n)) out.push_back(atom_text(n));
  }
  release_value(names);
  return out;
}

void release_names(std::vector<ByteString> &names) {
  for (ByteString n : names) release_bytes(n);
  names.clear();
}

bool is_defined_globally(const ByteString &name) {
  return definition_table().count(name) != 0;
}

// ------------------------------------------------------------ pieces

// Parses the normalised text into the local map; false after a "lower" or
// "built" piece. The place lines of the raw text go to the markers.
bool read_pieces(Compilation &c, const ByteString &text, PlaceLineSet &lines) {
  PositionList commas = find_top_level(text, ",");
  int64_t main_end =
      position_list_empty(commas) ? text->length : commas.positions[commas.head];
  Value main_term = parse_expression(slice_bytes(text, 0, main_end));
  name_value_map_set(c.locals, make_bytes(""), copy_value(main_term));
  number_place_markers(main_term, lines);

  bool ok = true;
  while (!position_list_empty(commas)) {
    int64_t start = commas.positions[commas.head] + 1;
    while (start < text->length && text->data[start] == ' ') start++;
    Value piece = parse_expression(pop_tail_segment(commas, text));
    number_place_markers(copy_value(piece), lines);
    ByteString name;
    Value body;
    bool name_no_memo;
    if (!split_definition_piece(piece, &name, &body, &name_no_memo)) continue;
    if (!is_definable_name_bytes(name->data, name->length)) {
      release_bytes(name); // passed over without a report
      release_value(body);
      continue;
    }
    ByteString key = normalize_name(name);
    if (is_local_name_bytes(key->data, key->length)) {
      fail(c, "lower",
           join(make_bytes("Single lowercase letters ("), share_bytes(key),
                make_bytes(") cannot be defined as global variables.")),
           format_position(start), share_bytes(key));
      ok = false;
    } else if (bytes_equal_cstring(key, "\\") || bytes_equal_cstring(key, "{")) {
      fail(c, "built",
           join(make_bytes("Built in function "), share_bytes(key),
                make_bytes(" cannot be re-defined.")),
           format_position(start), shorten_text(share_bytes(key)));
      ok = false;
    }
    if (!ok) {
      release_bytes(key);
      release_value(body);
      break;
    }
    if (name_no_memo) {
      // NAME()\B is kept as (I B) and evaluated at every use.
      name_value_map_set(c.locals, share_bytes(key),
                         make_application(make_atom_value("I"), body));
      name_set_insert(c.no_memo, key);
    } else {
      name_value_map_set(c.locals, share_bytes(key), body);
      name_set_erase(c.no_memo, key);
    }
  }
  free_position_list(commas);
  // Every marker took a line, unless a failing piece ended the reading.
  brem_assert(!ok || lines.empty());
  return ok;
}

// ------------------------------------------------------------ checks

bool check_redefinitions(Compilation &c) {
  for (auto &e : c.locals) {
    if (e.first->length == 0 || !is_defined_globally(e.first)) continue;
    fail(c, "roads",
         join(make_bytes("Attempt to redefine function "), share_bytes(e.first),
              make_bytes(" using the road function.")),
         shorten_text(share_bytes(e.first)), empty());
    return false;
  }
  return true;
}

bool check_funky_keys(Compilation &c) {
  for (auto &e : c.locals) {
    Value found = find_funky_key(copy_value(e.second));
    if (is_atom(found)) {
      release_value(found);
      continue;
    }
    ByteString shown = show_value(found);
    ByteString tip = abbreviate_without_braces(share_bytes(shown));
    if (e.first->length == 0)
      fail(c, "funky",
           join(make_bytes("Funky key in expression "), shown, make_bytes(".")),
           empty(), tip);
    else
      fail(c, "funky",
           join(make_bytes("Funky key in expression "), shown,
                make_bytes(" in function "), share_bytes(e.first),
                make_bytes(".")),
           shorten_text(share_bytes(e.first)), tip);
    return false;
  }
  return true;
}

// Visits the names reachable from the main expression, smallest pending
// name first, following local definitions only; the first name that is
// neither local nor defined fails "alive" with the local definition that
// last mentioned it as the referrer.
bool check_alive(Compilation &c) {
  NameTextMap pending; // name -> referrer
  NameSet visited;
  pending.emplace(make_bytes(""), make_bytes(""));
  bool ok = true;
  while (!pending.empty()) {
    auto it = pending.begin();
    ByteString name = it->first, referrer = it->second;
    pending.erase(it);
    name_set_insert(visited, share_bytes(name));
    auto local = c.locals.find(name);
    if (local != c.locals.end()) {
      std::vector<ByteString> names = free_names(local->second);
      for (ByteString n : names) {
        // pending[n] := name, inserting n or replacing its referrer.
        if (!visited.count(n))
          assign_bytes(name_text_map_find_or_insert(pending, share_bytes(n)),
                       name);
      }
      release_names(names);
    } else if (!is_defined_globally(name)) {
      ByteString who =
          referrer->length == 0 ? make_bytes("TOP") : share_bytes(referrer);
      fail(c, "alive",
           join(make_bytes("Alive function "), share_bytes(who),
                make_bytes(" references undefined function "),
                share_bytes(name), make_bytes(".")),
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

// Drops every local definition that uses an undefined name, directly or
// through the local definitions it uses. False when the main expression
// is among them.
bool drop_dependents_of_undefined(Compilation &c) {
  NameTextMultimap referrers; // used name -> local definition using it
  NameSet layer, removed, next;
  for (auto &e : c.locals) {
    std::vector<ByteString> names = free_names(e.second);
    for (ByteString n : names) {
      bool known = c.locals.count(n) != 0 || is_defined_globally(n);
      name_text_multimap_insert(referrers, share_bytes(n), share_bytes(e.first));
      if (!known) name_set_insert(layer, share_bytes(e.first));
    }
    release_names(names);
  }
  while (!layer.empty()) {
    free_name_set(next);
    for (const ByteString &t : layer) {
      name_set_insert(removed, share_bytes(t));
      auto range = referrers.equal_range(t);
      for (auto it = range.first; it != range.second; ++it)
        if (!removed.count(it->second)) name_set_insert(next, share_bytes(it->second));
    }
    free_name_set(layer);
    layer = copy_name_set(next);
  }
  free_name_set(next);
  free_name_text_multimap(referrers);
  ByteString main_name = make_bytes("");
  bool ok = !removed.count(main_name);
  release_bytes(main_name);
  if (ok) {
    // Dropped without a message; their no-memo entries stay.
    for (const ByteString &d : removed) name_value_map_erase(c.locals, share_bytes(d));
  }
  free_name_set(removed);
  return ok;
}

// Renames every binder that is not one letter to the first letter the
// definition does not bind yet; more than 26 binder names fail "place".
bool rename_binders(Compilation &c) {
  for (auto &e : c.locals) {
    NameList others = nonletter_binders(copy_value(e.second));
    NameList letters = letter_binders(copy_value(e.second));
    if (list_length(copy_value(others)) + list_length(copy_value(letters)) >
        MAX_BINDERS) {
      release_value(others);
      release_value(letters);
      if (e.first->length == 0)
        fail(c, "place", make_bytes("Place error."), empty(), empty());
      else
        fail(c, "place",
             join(make_bytes("Place error in function "), share_bytes(e.first),
                  make_bytes(".")),
             shorten_text(share_bytes(e.first)), empty());
      return false;
    }
    // The letters bound so far; each renamed name takes the first free one.
    bool used[26] = {};
    for (Node *p = letters; is_app(p); p = app_arg(p))
      used[atom_chars(app_fun(p))[0] - 'a'] = true;
    release_value(letters);
    Value v = e.second;
    for (Node *p = others; is_app(p); p = app_arg(p)) {
      int i = 0;
      while (i < 26 && used[i]) i++;
      brem_assert(i < 26); // at most 26 names in all
      used[i] = true;
      v = rename_binder(v, normalize_name(atom_text(app_fun(p))),
                        (uint8_t)('a' + i));
    }
    e.second = v;
    release_value(others);
  }
  return true;
}

bool check_arity(Compilation &c) {
  for (auto &e : c.locals) {
    int count = 0;
    // ((\ y) b): one more parameter, then b.
    for (const Node *v = e.second; binder_kind_of(v) == 'u'; v = app_arg(v)) {
      if (++count <= MAX_ARITY) continue;
      fail(c, "arity",
           join(make_bytes("Arity of function "), share_bytes(e.first),
                make_bytes(" may not exceed ten.")),
           shorten_text(share_bytes(e.first)), empty());
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------------ installation

void install_definitions(Compilation &c) {
  NameValueMap &defs = definition_table();
  for (auto &e : c.locals)
    if (e.first->length != 0)
      name_value_map_set(defs, share_bytes(e.first), copy_value(e.second));
}

void withdraw_definitions(Compilation &c) {
  NameValueMap &defs = definition_table();
  for (auto &e : c.locals)
    if (e.first->length != 0) name_value_map_erase(defs, share_bytes(e.first));
}

// Needs every name of the terms in the DefinitionTable: free_variables
// annotates.
bool check_locals(Compilation &c) {
  for (auto &e : c.locals) {
    uint32_t fv = free_variables(copy_value(e.second));
    if (fv == 0) continue;
    char letter[2] = {(char)('a' + __builtin_ctz(fv)), 0};
    if (e.first->length == 0)
      fail(c, "local",
           join(make_bytes("Local variable "), make_bytes(letter),
                make_bytes(" unbound.")),
           empty(), make_bytes(letter));
    else
      fail(c, "local",
           join(make_bytes("Local variable "), make_bytes(letter),
                make_bytes(" unbound in function "), share_bytes(e.first),
                make_bytes(".")),
           shorten_text(share_bytes(e.first)), make_bytes(letter));
    return false;
  }
  return true;
}

// Only inserts: the names of NAME() pieces, dropped ones among them, join
// the NoMemoSet, and whatever the set already holds stays. A name an
// earlier call left there (a dropped NAME() piece) is evaluated at every
// use once a later call defines it, even in the plain form.
void enter_no_memo_names(Compilation &c) {
  NameSet &global = no_memo_set();
  for (const ByteString &n : c.no_memo) name_set_insert(global, share_bytes(n));
}

// Evaluating a marker may use (and memoise) a new definition, so each
// definition is wrapped as the table holds it then; a black hole left by
// a marker whose evaluation stopped gives way to the term again.
void wrap_all_places(Compilation &c) {
  NameValueMap &defs = definition_table();
  for (auto &e : c.locals) {
    Value current = e.second;
    if (e.first->length != 0) {
      NameValueEntry *d = name_map_find(defs, share_bytes(e.first));
      brem_assert(d != nullptr);
      if (!(is_atom(d->second) && atom_chars(d->second)[0] == ')'))
        current = d->second;
    }
    Value wrapped = wrap_places(share_bytes(e.first), copy_value(current));
    if (e.first->length != 0)
      name_value_map_set(defs, share_bytes(e.first), copy_value(wrapped));
    Value old = e.second;
    e.second = wrapped;
    release_value(old);
  }
}

void intern_terms(Compilation &c) {
  for (auto &e : c.locals) e.second = intern_value(e.second);
  for (auto &e : c.locals) unintern_value(copy_value(e.second));
}

Value compile(Compilation &c, ByteString source) {
  int64_t position = 0;
  ErrorReport checked = make_error_report();
  if (!check_brackets(share_bytes(source), checked, &position)) {
    if (c.road) {
      assign_error_report(c.report, checked);
      set_report_field(c.report.way, bytes_equal_cstring(checked.kind, "match")
                                         ? make_bytes("yes")
                                         : abbreviate_source(share_bytes(source)));
    }
    destroy_error_report(checked);
    release_bytes(source);
    return nullptr;
  }
  destroy_error_report(checked);
  if (c.road) set_report_field(c.report.way, abbreviate_source(share_bytes(source)));

  PlaceLineSet lines;
  record_place_lines(source, lines);
  ByteString text = normalize_source(source);
  bool ok = read_pieces(c, text, lines);
  release_bytes(text);
  if (!ok || !check_redefinitions(c)) return nullptr;
  for (auto &e : c.locals) e.second = expand_pair_binders(e.second);
  if (!check_funky_keys(c)) return nullptr;
  if (c.road && !check_alive(c)) return nullptr;
  if (!drop_dependents_of_undefined(c)) {
    // road's walk has already failed for such a main expression.
    brem_assert(!c.road);
    return nullptr;
  }
  if (!rename_binders(c) || !check_arity(c)) return nullptr;

  install_definitions(c);
  if (!check_locals(c)) {
    withdraw_definitions(c);
    return nullptr;
  }
  enter_no_memo_names(c);
  wrap_all_places(c);
  intern_terms(c);

  // The main expression is evaluated, not stored: "" keeps the program's.
  NameValueEntry *main_entry = name_map_find(c.locals, make_bytes(""));
  brem_assert(main_entry != nullptr);
  Value result = nullptr;
  evaluate(&result, copy_value(main_entry->second));
  return result;
}

// ------------------------------------------------------------ sources

// The NUL-terminated byte string at addr, read page by page through the
// kernel so that an unmapped address is refused instead of faulting. Where
// the kernel refuses such reads altogether, the string is read directly.
bool read_c_string(uint64_t addr, ByteString *out) {
  if (addr == 0) return false;
  long page_size = sysconf(_SC_PAGESIZE);
  uint64_t page = page_size > 0 ? (uint64_t)page_size : 4096;
  std::vector<uint8_t> buf(page);
  std::string text;
  pid_t self = getpid();
  for (uint64_t p = addr;;) {
    // One chunk never crosses a page, so it is read whole or not at all.
    uint64_t chunk = page - p % page;
    struct iovec local = {buf.data(), (size_t)chunk};
    struct iovec remote = {(void *)(uintptr_t)p, (size_t)chunk};
    ssize_t n = process_vm_readv(self, &local, 1, &remote, 1, 0);
    if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
      const char *s = (const char *)(uintptr_t)addr;
      *out = make_bytes_from(s, (int64_t)strlen(s));
      return true;
    }
    if (n <= 0) return false;
    const void *nul = memchr(buf.data(), 0, (size_t)n);
    if (nul) {
      text.append((const char *)buf.data(), (size_t)((const uint8_t *)nul - buf.data()));
      break;
    }
    text.append((const char *)buf.data(), (size_t)n);
    if (p + (uint64_t)n < p) return false; // the address space ends
    p += (uint64_t)n;
  }
  *out = make_bytes_from(text.data(), (int64_t)text.size());
  return true;
}

Value *compile_handler(Value *out, Value call, bool road) {
  Value arg = value_tail(call);
  release_value(call);
  ByteString source = nullptr;
  bool have = run_time_source(arg, &source);
  release_value(arg);
  if (!have) {
    *out = make_atom_value("Z");
    return out;
  }
  ErrorReport report = make_error_report();
  Value result = compile_run_time_text(source, road, report);
  if (!result)
    result = road ? make_error_value(copy_error_report(report))
                  : make_atom_value("Z");
  destroy_error_report(report);
  *out = result;
  return out;
}

} // namespace

// ------------------------------------------------------------ interface

bool run_time_source(const Value &arg, ByteString *source) {
  switch (value_kind(copy_value(arg))) {
  case 'a': *source = post_bytes(copy_value(arg)); return true;
  case 'u': *source = zits_bytes(copy_value(arg)); return true;
  case 'c': *source = make_bytes(""); return true;
  case 'i': return read_c_string((uint64_t)read_hint(copy_value(arg)), source);
  default: return false; // real, numb, void
  }
}

Value compile_run_time_text(ByteString source, bool road, ErrorReport &report) {
  brem_assert(source != nullptr);
  Compilation c{road, report, {}, {}};
  Value result = compile(c, source);
  free_name_value_map(c.locals);
  free_name_set(c.no_memo);
  return result;
}

Value *prim_load(Value *out, Value call) { return compile_handler(out, call, false); }

Value *prim_road(Value *out, Value call) { return compile_handler(out, call, true); }
