// life.cpp - tern, todo and assert.
//
// A finaliser pair is ((todo x) y): todo given two of its three arguments,
// a finished value. When its last reference goes, the release of nodes
// evaluates (x y) if both are closed values (see language/run_main.cpp).
#include "primitives/life.h"

#include "runtime/intern.h"

// (tern x) -> the intern table's shared copy of x.
Value *prim_tern(Value *out, Value call) {
  brem_assert(is_app(call));
  *out = intern_value(copy_value(app_arg(call)));
  release_value(call);
  return out;
}

// (((todo x) y) z) -> ((z x) y); when z is the call's own todo atom node,
// the pair ((todo x) y) itself.
Value *prim_todo(Value *out, Value call) {
  brem_assert(is_app(call) && is_app(app_fun(call)) && is_app(app_fun(app_fun(call))));
  Node *pair = app_fun(call);         // ((t x) y)
  Node *t = app_fun(app_fun(pair));   // the todo atom
  Node *x = app_arg(app_fun(pair));
  Node *y = app_arg(pair);
  Node *z = app_arg(call);
  if (z == t) {
    *out = copy_value(pair);
  } else {
    *out = make_application(make_application(copy_value(z), copy_value(x)), copy_value(y));
  }
  // Released last: when the call held the pair's last reference, the
  // pair's finaliser runs here.
  release_value(call);
  return out;
}

// (assert K) -> I; (assert H) ends the process with the assertion line;
// anything else -> Z.
Value *prim_assert(Value *out, Value call) {
  brem_assert(is_app(call));
  Node *v = app_arg(call);
  uint8_t c = is_atom(v) ? atom_chars(v)[0] : 0;
  if (c == 'H') assertion_failed("l", 244);
  *out = make_atom_value(c == 'K' ? "I" : "Z");
  release_value(call);
  return out;
}
