// run_main.cpp - the run of main, the clearing of the definitions and the
// todo finaliser.
#include "language/run_main.h"

#include <cstdint>
#include <vector>

#include "kinds/hint.h"
#include "kinds/show.h"
#include "language/check.h"
#include "language/machine.h"
#include "language/names.h"
#include "language/rewrite.h"
#include "language/tables.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/message_text.h"

volatile int run_phase = PHASE_DEFINING;
int marker_evaluation_depth = 0;

namespace {

// Whether X and Y of a dying ((todo X) Y) may be evaluated: every node is
// closed and every global name in them is defined, so that annotating them
// can neither fail nor produce an open term. Annotated nodes answer from
// their header; an unannotated one-letter name is a variable and never
// closed. Iterative: values of any depth are walked without recursion.
bool runnable(Node *x, Node *y) {
  std::vector<Node *> stack{x, y};
  NameValueMap &defs = definition_table();
  while (!stack.empty()) {
    Node *n = stack.back();
    stack.pop_back();
    if (node_is_annotated(n)) {
      if (free_set_reading(n) != 0) return false;
      continue;
    }
    if (is_app(n)) {
      stack.push_back(app_arg(n));
      stack.push_back(app_fun(n));
      continue;
    }
    const uint8_t *t = atom_chars(n);
    int64_t len = atom_length_of(n);
    if (!is_global_name_bytes(t, len)) continue; // data atoms are closed
    if (len == 1 && t[0] >= 'a' && t[0] <= 'z') return false;
    ByteString name = make_bytes_from(t, len);
    if (!name_map_find(defs, name)) return false;
  }
  return true;
}

// ((todo X) Y) loses its last reference: evaluate (X Y) once, when both are
// closed values.
void run_todo_finaliser(Node *x, Node *y) {
  if (run_phase != PHASE_RUNNING && run_phase != PHASE_CLEARING &&
      marker_evaluation_depth == 0)
    return;
  if (!runnable(x, y)) return;
  if (!node_is_normal_form(x) || !node_is_normal_form(y)) return;
  Value result = nullptr;
  evaluate(&result, apply1(x, y));
  release_value(result);
}

// The text of v without its first byte.
ByteString text_after_first(Node *v) {
  ByteString t = atom_text(v);
  ByteString r = slice_bytes(t, 1, t->length);
  release_bytes(t);
  return r;
}

} // namespace

void install_todo_finaliser() { todo_finaliser = run_todo_finaliser; }

void run_program(ErrorReport &report, char **args) {
  run_phase = PHASE_DEFINING;
  install_todo_finaliser();
  compile_program(report);
  if (!report_is_check(report)) return;
  run_phase = PHASE_RUNNING;

  // (main argument): the argument is the address of the vector's tail.
  Value arg = make_hint((int64_t)(intptr_t)args);
  Value &main_term = name_value_map_find_or_insert(definition_table(), make_bytes(""));
  Value r = nullptr;
  evaluate(&r, make_application(copy_value(main_term), arg));

  if (is_atom(r) && atom_chars(r)[0] == ')') {
    // A cycle on the parameterless definition named after the ')'.
    ByteString name = text_after_first(r);
    ByteString say = concat_cstring_bytes("Cycle detected on function ", name);
    append_cstring(say, ".");
    set_report_field(report.say, say);
    set_report_field(report.kind, make_bytes("cycle"));
    set_report_field(report.vip, abbreviate_balanced(name));
    release_value(r);
    return;
  }
  if (is_app(r) && is_atom(app_fun(r)) && atom_chars(app_fun(r))[0] == ']') {
    // An error value made by road: its report comes back whole.
    ErrorReport read = parse_error_report(atom_text(app_arg(r)));
    assign_error_report(report, read);
    destroy_error_report(read);
    release_value(r);
    return;
  }
  if (is_hint(copy_value(r))) {
    name_value_map_set(definition_table(), make_bytes(""), r);
    return;
  }
  ByteString text = show_value(r);
  ByteString say = concat_cstring_bytes(
      "The program must return an integer. Instead we encountered:\n", text);
  set_report_field(report.say, say);
  set_report_field(report.kind, make_bytes("range"));
  set_report_field(report.tip, abbreviate_balanced(text));
}

Value fetch_main_result() {
  NameValueEntry *e = name_map_find(definition_table(), make_bytes(""));
  brem_assert(e != nullptr);
  return copy_value(e->second);
}

void clear_definitions() {
  run_phase = PHASE_CLEARING;
  NameValueMap &defs = definition_table();
  // Each entry first holds a copy without pending finalisers; the old value
  // is released only after the entry has been replaced.
  for (auto &entry : defs) {
    Value old = entry.second;
    entry.second = defuse_todo(copy_value(old));
    release_value(old);
  }
  // The intern table still holds the finished values of the definitions,
  // finaliser pairs among them (a literal pair of the program text, or one
  // a definition holds). Emptying it while every definition still stands
  // runs each of their finalisers once, against the prelude and the
  // program; only then do the definitions go.
  destroy_intern_table();
  while (!defs.empty()) name_value_map_erase_at(defs, defs.begin());
}
