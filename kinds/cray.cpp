// cray.cpp - arrays.
#include "kinds/cray.h"

void require_cray(const Node *v) {
  brem_assert(v != nullptr);
  brem_assert(is_atom(v) && atom_chars(v)[0] == '\n');
}

int64_t cray_length_of(const Node *v) {
  require_cray(v);
  return node_aux(v);
}

int64_t cray_length(Value v) {
  int64_t n = cray_length_of(v);
  release_value(v);
  return n;
}

Value cray_get(Value c, int64_t i) {
  Node *e = cray_slot(c, i);
  Value r = e ? copy_value(e) : make_atom_value("Z");
  release_value(c);
  return r;
}

Value cray_to_list(Value c) {
  int64_t n = cray_length_of(c);
  Value list = make_atom_value("K");
  for (int64_t i = n - 1; i >= 0; i--) {
    Value e = cray_get(copy_value(c), i);
    list = make_application(make_application(make_atom_value("J"), e), list);
  }
  release_value(c);
  return list;
}

Value make_empty_cray(int64_t n) {
  Node *c = make_cray_atom(n);
  retain_node(c);
  return c;
}
