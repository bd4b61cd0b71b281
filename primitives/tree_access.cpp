// tree_access.cpp - leaf, left and rght (see tree_access.h).
#include "primitives/tree_access.h"

#include "kinds/zits.h"
#include "runtime/annotate.h"

namespace {

Value make_z() { return make_atom_value("Z"); }

bool atom_begins(const Node *v, uint8_t c) { return is_atom(v) && atom_chars(v)[0] == c; }

// The t of a ZitsTree ((V (X J)) t), or null when x has another shape.
Node *zits_tree_body(const Node *x) {
  if (!is_app(x)) return nullptr;
  const Node *f = app_fun(x);
  if (!is_app(f) || !atom_begins(app_fun(f), 'V')) return nullptr;
  const Node *xj = app_arg(f);
  if (!is_app(xj) || !atom_begins(app_fun(xj), 'X') || !atom_begins(app_arg(xj), 'J'))
    return nullptr;
  return app_arg(x);
}

// ((V (X J)) part), with new atoms and part shared.
Value zits_tree_of(Node *part) {
  Value xj = make_application(make_atom_value("X"), make_atom_value("J"));
  return make_application(make_application(make_atom_value("V"), xj), copy_value(part));
}

enum class Side { left, right };

// left or rght of x (kept).
Value split(Side side, Node *x) {
  if (is_zits(copy_value(x))) {
    if (zits_is_empty_of(x)) return make_z();
    // (left z) -> zits_first z; (rght z) -> zits_rest z.
    return side == Side::left ? zits_first(copy_value(x)) : zits_rest(copy_value(x));
  }
  Node *t = zits_tree_body(x);
  if (!t || is_atom(t)) return make_z();
  Node *f = app_fun(t);
  if (is_atom(f) || !atom_begins(app_fun(f), 'J')) return make_z();
  // left ((V (X J)) ((J l) r)) -> ((V (X J)) l); rght -> ((V (X J)) r).
  return zits_tree_of(side == Side::left ? app_arg(f) : app_arg(t));
}

Value *finish(Value *out, Value call, Value result) {
  brem_assert(out != nullptr && result != nullptr);
  *out = result;
  release_value(call);
  return out;
}

} // namespace

// (leaf x) -> K for an empty zits or tree, H for another, else Z.
Value *prim_leaf(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  Node *x = app_arg(call);
  Value r;
  if (is_zits(copy_value(x))) {
    r = make_atom_value(zits_is_empty_of(x) ? "K" : "H");
  } else if (Node *t = zits_tree_body(x)) {
    r = make_atom_value(atom_begins(t, 'K') ? "K" : "H");
  } else {
    r = make_z();
  }
  return finish(out, call, r);
}

Value *prim_left(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  return finish(out, call, split(Side::left, app_arg(call)));
}

Value *prim_rght(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  return finish(out, call, split(Side::right, app_arg(call)));
}
