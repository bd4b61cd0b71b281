// places.cpp - wrap_places: the rewrite of place markers at check time
// (declared in rewrite.h).
//
// A marker (m x) whose rewritten x is closed (and not a "U" atom) is
// replaced by its value, computed now on the machine; any other marker by
// the place record ((((U line) [name]) [shown x]) x'), a function value
// that hands a selector the pairs (line, name) and (text, x').
//
// The walk is the rebuild walk of rebuild.h, which rebuilds every
// application bottom-up. Evaluating a marker may run load or road, which
// wrap the places of the text they compile: a walk inside the walk, which
// the shared stacks allow.
#include <vector>

#include "kinds/show.h"
#include "language/machine.h"
#include "language/rebuild.h"
#include "language/rewrite.h"
#include "language/run_main.h"
#include "runtime/annotate.h"
#include "runtime/message_text.h"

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

namespace {
// Every application node is rebuilt; a marker's part x is rewritten
// before the marker is replaced.
struct WrapStep {
  ByteString name; // kept by the caller
  Node *term;      // the subterm walked
  bool at_tail;    // term is the body after the leading lambdas
  enum : uint8_t {
    APP = 1, // (f x) -> (f' x')
    MARKER,  // pop x'; push the value of x' or the place record
  };

  void visit(RebuildWalk &w, Node *t) {
    if (is_atom(t)) {
      w.give(copy_value(t));
    } else if (is_place_marker(t)) {
      w.then(t, MARKER);
      w.visit(app_arg(t));
    } else {
      // Atom parts stand for themselves and are read at APP.
      w.visit_application_parts(t, APP);
    }
  }

  void finish(RebuildWalk &w, Node *t, uint8_t op) {
    if (op == APP) {
      Node *x = w.take_part(app_arg(t));
      Node *f = w.take_part(app_fun(t));
      w.give(make_application(f, x));
      return;
    }
    Node *x = w.take();
    bool evaluated = false;
    Value r = wrap_marker(name, t, x, &evaluated);
    if (evaluated && at_tail && t == term && binder_kind_of(r) == 'u') {
      // v -> ((B I) v): applied, it gives (I (v y)), that is (v y).
      r = make_application(
          make_application(make_atom_value("B"), make_atom_value("I")), r);
    }
    w.give(r);
  }
};
} // namespace

// wrap_places of one subterm. When at_tail is set the subterm is the body
// after a definition's leading lambdas: a marker there whose value is a
// lambda form comes out as ((B I) value), so the lambda does not add to
// the definition's arity that its text gave it.
static Value wrap_subterm(const ByteString &name, Node *term, bool at_tail) {
  WrapStep step{name, term, at_tail};
  return rebuild_term(term, step);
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
