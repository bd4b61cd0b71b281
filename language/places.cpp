// places.cpp - wrap_places: the rewrite of place markers at check time
// (declared in rewrite.h).
//
// A marker (m x) whose rewritten x is closed (and not a "U" atom) is
// replaced by its value, computed now on the machine; any other marker by
// the place record ((((U line) [name]) [shown x]) x'), a function value
// that hands a selector the pairs (line, name) and (text, x').
//
// The walk rebuilds every application bottom-up on an explicit stack. Its
// stacks are local: evaluating a marker may run load or road, which wrap
// the places of the text they compile.
#include <vector>

#include "kinds/show.h"
#include "language/machine.h"
#include "language/rewrite.h"
#include "language/run.h"
#include "runtime/annotate.h"
#include "runtime/text.h"

namespace {
enum WrapOp : uint8_t {
  WRAP_VISIT,
  WRAP_APP,    // pop x', f'; push (f' x')
  WRAP_MARKER, // pop x'; push the value of x' or the place record
};
// A node and its step in one word (nodes are 8-byte aligned), so a deep
// term costs one word per pending step.
struct WrapItem {
  uintptr_t bits;
  WrapItem(Node *n, WrapOp op) : bits((uintptr_t)n | op) {}
  Node *node() const { return (Node *)(bits & ~uintptr_t(7)); }
  WrapOp op() const { return (WrapOp)(bits & 7); }
};
} // namespace

static inline bool is_place_marker(const Node *t) {
  // (m x), m an atom beginning with the backquote.
  return is_app(t) && is_atom(app_fun(t)) && atom_chars(app_fun(t))[0] == '`';
}

// The bracket text "[" + text + "]" as an atom (text consumed).
static Value bracket_atom(ByteString text) {
  ByteString b = make_bytes("[");
  append_bytes(b, text);
  append_cstring(b, "]");
  return atom_of_bytes(b);
}

// The replacement of the marker node (m x), x' being x rewritten (consumed).
// *evaluated tells whether it is a value computed now.
static Value wrap_marker(const ByteString &name, Node *marker, Value x_new,
                         bool *evaluated) {
  annotate_node(copy_value(x_new));
  bool is_u_atom = is_atom(x_new) && atom_chars(x_new)[0] == 'U';
  if (node_free_variables(x_new) == 0 && !is_u_atom) {
    // (m x) -> the value of x', computed once now.
    Value result;
    marker_evaluation_depth++; // what the evaluation drops is finalised
    evaluate(&result, x_new);
    marker_evaluation_depth--;
    *evaluated = true;
    return result;
  }
  *evaluated = false;
  // (m x) -> ((((U line) [name]) [x]) x')
  Value line = atom_of_bytes(format_int((int64_t)node_aux(app_fun(marker))));
  Value shown = bracket_atom(show_value(copy_value(app_arg(marker))));
  Value record = make_application(make_atom_value("U"), line);
  record = make_application(record, bracket_atom(share_bytes(name)));
  record = make_application(record, shown);
  return make_application(record, x_new);
}

// wrap_places of one subterm. When at_tail is set the subterm is the body
// after a definition's leading lambdas: a marker there whose value is a
// lambda form comes out as ((B I) value), so the lambda does not add to
// the definition's arity that its text gave it.
static Value wrap_subterm(const ByteString &name, Node *term, bool at_tail) {
  std::vector<WrapItem> work;
  std::vector<Node *> results;
  work.push_back({term, WRAP_VISIT});
  while (!work.empty()) {
    WrapItem item = work.back();
    work.pop_back();
    Node *t = item.node();
    switch (item.op()) {
    case WRAP_VISIT:
      if (is_atom(t)) {
        results.push_back(copy_value(t));
      } else if (is_place_marker(t)) {
        work.push_back({t, WRAP_MARKER});
        work.push_back({app_arg(t), WRAP_VISIT});
      } else {
        // Atom parts stand for themselves and are read at WRAP_APP.
        work.push_back({t, WRAP_APP});
        if (is_app(app_arg(t))) work.push_back({app_arg(t), WRAP_VISIT});
        if (is_app(app_fun(t))) work.push_back({app_fun(t), WRAP_VISIT});
      }
      break;
    case WRAP_APP: {
      Node *x, *f;
      if (is_atom(app_arg(t))) {
        x = copy_value(app_arg(t));
      } else {
        x = results.back();
        results.pop_back();
      }
      if (is_atom(app_fun(t))) {
        f = copy_value(app_fun(t));
      } else {
        f = results.back();
        results.pop_back();
      }
      results.push_back(make_application(f, x));
      break;
    }
    case WRAP_MARKER: {
      Node *x = results.back();
      results.pop_back();
      bool evaluated = false;
      Value r = wrap_marker(name, t, x, &evaluated);
      if (evaluated && at_tail && t == term && binder_kind_of(r) == 'u') {
        // v -> ((B I) v): applied, it gives (I (v y)), that is (v y).
        r = make_application(
            make_application(make_atom_value("B"), make_atom_value("I")), r);
      }
      results.push_back(r);
      break;
    }
    }
  }
  brem_assert(results.size() == 1);
  return results.back();
}

Value wrap_places(ByteString name, Value term) {
  brem_assert(term != nullptr);
  // The leading lambdas ((\ y) b), outermost first.
  std::vector<Node *> lambdas;
  Node *body = term;
  while (binder_kind_of(body) == 'u') {
    lambdas.push_back(body);
    body = app_arg(body);
  }
  Value result = wrap_subterm(name, body, true);
  // Each lambda node is rebuilt as ((\ y)' b'), its head wrapped too.
  for (size_t i = lambdas.size(); i-- > 0;) {
    Value head = wrap_subterm(name, app_fun(lambdas[i]), false);
    result = make_application(head, result);
  }
  release_value(term);
  release_bytes(name);
  return result;
}
