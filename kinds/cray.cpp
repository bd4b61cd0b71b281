// cray.cpp - arrays: reading, the copying and in-place updates, the four
// comparisons (run by the comparison walk of compare.cpp) and the two texts.
#include "kinds/cray.h"

#include <string>
#include <vector>

#include "kinds/compare.h"
#include "kinds/show.h"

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

// ------------------------------------------------------------ updates

namespace {

// An atom whose text begins with "U": stored, it empties the slot.
bool is_emptying(const Node *v) {
  return is_atom(v) && atom_chars(v)[0] == 'U';
}

// The handle to store for v (consumed): v itself, or null for a U atom.
Node *slot_handle(Value v) {
  if (!is_emptying(v)) return v;
  release_value(v);
  return nullptr;
}

// Copies slots [from, from + count) of src to [to, ...) of dst, taking one
// reference for every element copied.
void copy_slots(Node *dst, int64_t to, const Node *src, int64_t from,
                int64_t count) {
  for (int64_t k = 0; k < count; k++) {
    Node *e = cray_slot(src, from + k);
    if (e) retain_node(e);
    set_cray_slot(dst, to + k, e);
  }
}

// A new cray of n slots, all empty, retained once; null when n is too
// large for the aux field.
Value new_cray_or_z(int64_t n) {
  if (n > CRAY_MAX_SLOTS) return nullptr;
  return make_empty_cray(n);
}

} // namespace

void cray_set_in_place(Value c, int64_t i, Value v) {
  brem_assert(c != nullptr && v != nullptr);
  // slot i := v; the old element goes only after the new one is in place.
  Node *old = cray_slot(c, i);
  set_cray_slot(c, i, slot_handle(v));
  release_node(old);
  release_value(c);
}

Value cray_with(Value c, int64_t i, Value v) {
  int64_t n = cray_length_of(c);
  brem_assert(i >= 0 && i < n);
  Node *r = make_cray_atom(n);
  // The copy keeps the source's aux field and tag; only its count is new.
  r->header = (c->header & ~REFS_MASK);
  copy_slots(r, 0, c, 0, n);
  retain_node(r);
  Node *old = cray_slot(r, i);
  set_cray_slot(r, i, slot_handle(v));
  release_node(old);
  release_value(c);
  return r;
}

Value cray_push_back(Value c, Value v) {
  int64_t n = cray_length_of(c);
  Value r = new_cray_or_z(n + 1);
  if (!r) {
    release_value(c);
    release_value(v);
    return make_atom_value("Z");
  }
  copy_slots(r, 0, c, 0, n);
  set_cray_slot(r, n, slot_handle(v));
  release_value(c);
  return r;
}

Value cray_push_front(Value v, Value c) {
  int64_t n = cray_length_of(c);
  Value r = new_cray_or_z(n + 1);
  if (!r) {
    release_value(v);
    release_value(c);
    return make_atom_value("Z");
  }
  copy_slots(r, 1, c, 0, n);
  set_cray_slot(r, 0, slot_handle(v));
  release_value(c);
  return r;
}

Value cray_concat(Value a, Value b) {
  int64_t na = cray_length_of(a), nb = cray_length_of(b);
  Value r = new_cray_or_z(na + nb);
  if (r) {
    copy_slots(r, 0, a, 0, na);
    copy_slots(r, na, b, 0, nb);
  } else {
    r = make_atom_value("Z");
  }
  release_value(a);
  release_value(b);
  return r;
}

// ------------------------------------------------------------ comparisons

Value cray_same(Value a, Value b) {
  require_cray(a);
  require_cray(b);
  return compare_cray_pair(CompareRelation::same, a, b);
}

Value cray_diff(Value a, Value b) {
  require_cray(a);
  require_cray(b);
  return compare_cray_pair(CompareRelation::diff, a, b);
}

Value cray_less(Value a, Value b) {
  require_cray(a);
  require_cray(b);
  return compare_cray_pair(CompareRelation::less, a, b);
}

Value cray_gteq(Value a, Value b) {
  require_cray(a);
  require_cray(b);
  return compare_cray_pair(CompareRelation::gteq, a, b);
}

// ------------------------------------------------------------ texts

ByteString cray_print(Value c) {
  require_cray(c);
  // The printer shows an array as "(/ (/ cray A) B)" slot by slot, walking
  // nested arrays and applications without native recursion.
  return show_value(c);
}

ByteString cray_render(Value c) {
  require_cray(c);
  // Crays are rendered depth first with a stack of (cray, next slot); an
  // element that is a cray opens a new level in place.
  struct Level {
    const Node *cray;
    int64_t next;
  };
  std::string out = "[";
  std::vector<Level> stack;
  stack.push_back({c, 0});
  while (!stack.empty()) {
    Level &top = stack.back();
    if (top.next == (int64_t)node_aux(top.cray)) {
      out += ']';
      stack.pop_back();
      continue;
    }
    Node *e = cray_slot(top.cray, top.next++);
    if (e && is_atom(e) && atom_chars(e)[0] == '\n') {
      out += '[';
      stack.push_back({e, 0});
      continue;
    }
    out += "[\"";
    if (e) {
      ByteString s = show_value(copy_value(e));
      out.append((const char *)s->data, (size_t)s->length);
      release_bytes(s);
    } else {
      out += 'Z'; // an empty slot reads as Z
    }
    out += ']';
  }
  release_value(c);
  return make_bytes_from(out.data(), (int64_t)out.size());
}
