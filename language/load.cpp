// load.cpp - the run-time compilers load and road (see load.h).
//
// The second driver of the checker's steps (language/check.h): one call
// works on a local definition map (the empty name holds the main
// expression, every other key a normalised definition name) and a local
// no-memo set, both walked in ascending key order, so the main expression
// comes first and "the first failing definition" is the first in that
// order. The steps, in order (* marks the checker's shared steps):
//   brackets   the raw text passes the bracket and comma check  ("match",
//                                                                "comma")
//   pieces     main expression and definitions parsed, place markers
//              numbered (define_pieces); one-letter names fail ("lower"),
//              "\" and "{" fail ("built")
//   redefine   a name already in the DefinitionTable fails     ("roads")
//   pairs*     pair binders expanded
//   funky*     every binder must be a definable name           ("funky")
//   alive*     (road) every name reachable from the main expression
//              must be local or defined                        ("alive")
//   closure*   definitions depending on undefined names are dropped; the
//              main expression among them fails
//   place*     at most 26 binder names; others renamed         ("place")
//   arity*     at most ten leading lambdas                     ("arity")
//   install    the definitions enter the DefinitionTable
//   local*     no unbound one-letter variable                  ("local")
//              a failure here withdraws what install entered
//   no-memo    NAME() names, dropped ones too, enter the NoMemoSet;
//              nothing leaves it
//   markers*   closed marked expressions evaluated, others become place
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
// Where the shared steps run differently from start-up: a name the
// DefinitionTable holds counts as defined but is not followed (alive,
// closure), and alive says "undefined function"; a refused piece's vip is
// the first byte after its comma that is not a space; the local check
// reads the free sets through annotation, which the installed terms keep,
// and shortens the name in its vip; the markers wrap the installed terms.
// Interning adds to the InternTable that the running program has filled,
// where start-up rebuilds it.
//
// Every term walk used here (name lists, rewrites, annotation, interning)
// keeps an explicit stack. Nothing here is static: a marker or the main
// expression may call load or road again.
#include "language/load.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/zits.h"
#include "language/check.h"
#include "language/define.h"
#include "language/machine.h"
#include "language/names.h"
#include "language/source.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/map.h"
#include "runtime/message_text.h"
#include "runtime/value_kind.h"

namespace {

struct Compilation {
  bool road;           // keep the report and walk reachability
  ErrorReport &report; // the failure's report (load's handler drops it)
  NameValueMap locals; // "" -> main expression, name -> definition term
  NameSet no_memo;     // names of the NAME() pieces
};

// ------------------------------------------------------------ steps

// A run-time text's refusal: a "lower" or "built" error for the key, the
// piece starting at the first byte after its comma that is not a space.
// Builtin names are in the DefinitionTable and fail later ("roads").
bool refuse_run_time_name(ErrorReport &report, const ByteString &key,
                          const ByteString &text, int64_t comma) {
  int64_t start = comma + 1;
  while (start < text->length && text->data[start] == ' ') start++;
  if (is_local_name_bytes(key->data, key->length)) {
    set_failure(report, "lower",
                join_texts(make_bytes("Single lowercase letters ("),
                           share_bytes(key),
                           make_bytes(") cannot be defined as global variables.")),
                format_position(start), share_bytes(key));
    return true;
  }
  if (bytes_equal_cstring(key, "\\") || bytes_equal_cstring(key, "{")) {
    set_failure(report, "built",
                join_texts(make_bytes("Built in function "), share_bytes(key),
                           make_bytes(" cannot be re-defined.")),
                format_position(start), shorten_text(share_bytes(key)));
    return true;
  }
  return false;
}

bool check_redefinitions(Compilation &c) {
  NameValueMap &defs = definition_table();
  for (auto &e : c.locals) {
    if (e.first->length == 0 || defs.count(e.first) == 0) continue;
    set_failure(c.report, "roads",
                join_texts(make_bytes("Attempt to redefine function "),
                           share_bytes(e.first),
                           make_bytes(" using the road function.")),
                shorten_text(share_bytes(e.first)), make_bytes(""));
    return false;
  }
  return true;
}

// Drops every local definition that uses an undefined name, directly or
// through the local definitions it uses. False when the main expression
// is among them.
bool drop_dependents_of_undefined(Compilation &c) {
  NameSet removed = dependents_of_undefined(c.locals, &definition_table());
  ByteString main_name = make_bytes("");
  bool ok = !removed.count(main_name);
  release_bytes(main_name);
  if (ok) {
    // Dropped without a message; their no-memo entries stay.
    for (const ByteString &d : removed)
      name_value_map_erase(c.locals, share_bytes(d));
  }
  free_name_set(removed);
  return ok;
}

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

// The free set as annotation computes it: every name of the term is in
// the DefinitionTable now, and the installed terms keep their annotation.
uint32_t annotated_free_set(Node *term) {
  return free_variables(copy_value(term));
}

// Only inserts: the names of NAME() pieces, dropped ones among them, join
// the NoMemoSet, and whatever the set already holds stays. A name an
// earlier call left there (a dropped NAME() piece) is evaluated at every
// use once a later call defines it, even in the plain form.
void enter_no_memo_names(Compilation &c) {
  NameSet &global = no_memo_set();
  for (const ByteString &n : c.no_memo) name_set_insert(global, share_bytes(n));
}

void intern_terms(Compilation &c) {
  for (auto &e : c.locals) e.second = intern_value(e.second);
  for (auto &e : c.locals) unintern_value(copy_value(e.second));
}

Value compile(Compilation &c, ByteString source) {
  int64_t position = 0;
  ErrorReport checked = make_error_report();
  if (!check_brackets(share_bytes(source), checked, &position)) {
    assign_error_report(c.report, checked);
    if (c.road)
      set_report_field(c.report.way, bytes_equal_cstring(checked.kind, "match")
                                         ? make_bytes("yes")
                                         : abbreviate_source(share_bytes(source)));
    destroy_error_report(checked);
    release_bytes(source);
    return nullptr;
  }
  destroy_error_report(checked);
  if (c.road) set_report_field(c.report.way, abbreviate_source(share_bytes(source)));

  PlaceLineSet lines;
  record_place_lines(source, lines);
  ByteString text = normalize_source(source);
  bool ok = define_pieces(text, lines, c.locals, c.no_memo, nullptr,
                          refuse_run_time_name, c.report);
  release_bytes(text);
  if (!ok || !check_redefinitions(c)) return nullptr;
  expand_all_pair_binders(c.locals);
  if (!check_funky_keys(c.locals, c.report)) return nullptr;
  if (c.road && !check_alive(c.locals, &definition_table(),
                             " references undefined function ", c.report))
    return nullptr;
  if (!drop_dependents_of_undefined(c)) {
    // road's walk has already failed for such a main expression.
    brem_assert(!c.road);
    return nullptr;
  }
  if (!rename_binders(c.locals, c.report) || !check_arity(c.locals, c.report))
    return nullptr;

  install_definitions(c);
  if (!check_locals(c.locals, annotated_free_set, shorten_text, c.report)) {
    withdraw_definitions(c);
    return nullptr;
  }
  enter_no_memo_names(c);
  wrap_all_places(c.locals);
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
