// memory.cpp - copy, post, leak, bond and cray (see memory.h).
#include "primitives/memory.h"

#include <cstring>
#include <vector>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/zits.h"
#include "runtime/address.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"

namespace {

// Nodes given to leak, one entry per call; never released.
std::vector<Node *> *leaked_nodes = nullptr;
Node *empty_cray_slot = nullptr;

Value make_z() { return make_atom_value("Z"); }

// Whether the builtins of raw memory refuse the address a: null, or one
// that no object can have (runtime/address.h).
bool refused_address(uint64_t a) { return a == 0 || address_is_impossible(a); }

Value *finish(Value *out, Value call, Value result) {
  brem_assert(out != nullptr && result != nullptr);
  *out = result;
  release_value(call);
  return out;
}

// Writes n bytes at the raw address p.
void write_raw(uint64_t p, const void *bytes, int64_t n) {
  if (n > 0) memmove((void *)(uintptr_t)p, bytes, (size_t)n);
}

// The bytes of v (consumed, not void) written at p: a post its data, a real
// its 8 IEEE bytes, a cray its slot words, a zits its flattened inner
// bytes, a number its canonical text. No terminator.
void copy_value_bytes(Value v, uint64_t p) {
  switch (value_kind(copy_value(v))) {
  case 'a':
    write_raw(p, post_data(v), post_length_of(v));
    release_value(v);
    return;
  case 'r':
  case 'c':
    // A real's double and a cray's slot words are the atom's bytes after
    // its kind byte, exactly as they lie in the node.
    write_raw(p, atom_chars(v) + 1, atom_length_of(v) - 1);
    release_value(v);
    return;
  case 'u': {
    ByteString b = zits_bytes(v);
    write_raw(p, b->data, b->length);
    release_bytes(b);
    return;
  }
  default: {
    ByteString b = number_to_text(v);
    write_raw(p, b->data, b->length);
    release_bytes(b);
    return;
  }
  }
}

} // namespace

Node *shared_empty_cray() {
  if (!empty_cray_slot) {
    // "\n" and a NUL after the header: count 1 for the slot, never dropped.
    empty_cray_slot = make_cray_atom(0);
    retain_node(empty_cray_slot);
  }
  return empty_cray_slot;
}

// copy v a: the bytes of v at the address a; I. Z for a non-hint a or a
// void v, and for a refused address (nothing is written then).
Value *prim_copy(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call) && is_app(app_fun(call)));
  Node *v = app_arg(app_fun(call));
  Node *a = app_arg(call);
  if (!is_hint_of(a)) return finish(out, call, make_z());
  if (value_kind(copy_value(v)) == 'e') return finish(out, call, make_z());
  uint64_t p = (uint64_t)read_hint_of(a);
  if (refused_address(p)) return finish(out, call, make_z());
  copy_value_bytes(copy_value(v), p);
  return finish(out, call, make_atom_value("I"));
}

// post a n: a new byte text of the n bytes at a. Z for a non-hint a or n,
// for a negative n and for a refused address; a count of 0 reads nothing,
// so null is accepted with it.
Value *prim_post(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call) && is_app(app_fun(call)));
  Node *a = app_arg(app_fun(call));
  Node *n = app_arg(call);
  if (!is_hint_of(a) || !is_hint_of(n)) return finish(out, call, make_z());
  int64_t count = read_hint_of(n);
  if (count < 0) return finish(out, call, make_z());
  uint64_t p = (uint64_t)read_hint_of(a);
  if (count == 0 ? address_is_impossible(p) : refused_address(p))
    return finish(out, call, make_z());
  ByteString b = count == 0 ? make_bytes("")
                            : make_bytes_from((const void *)(uintptr_t)p, count);
  return finish(out, call, make_post(b));
}

// leak x: the hint of x's node address; x keeps one more reference for
// the rest of the run, per call.
Value *prim_leak(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  Node *x = app_arg(call);
  retain_node(x);
  if (!leaked_nodes) leaked_nodes = new std::vector<Node *>();
  leaked_nodes->push_back(x);
  return finish(out, call, make_hint((int64_t)(uintptr_t)x));
}

// bond a: the value whose node lies at a, with one more reference. Z for a
// non-hint, for a refused address and for one no node can have (not
// 8-aligned); any other address must be a live node's, which is the
// caller's duty.
Value *prim_bond(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  Node *a = app_arg(call);
  if (!is_hint_of(a)) return finish(out, call, make_z());
  uint64_t p = (uint64_t)read_hint_of(a);
  if (refused_address(p) || (p & 7) != 0) return finish(out, call, make_z());
  Node *n = (Node *)(uintptr_t)p;
  retain_node(n);
  return finish(out, call, n);
}

// cray: the shared empty array with one more reference.
Value *prim_cray(Value *out, Value call) {
  brem_assert(call != nullptr);
  return finish(out, call, copy_value(shared_empty_cray()));
}

// ------------------------------------------------------------ elements

uint64_t load_le(const uint8_t *p, int w) {
  brem_assert(w == 1 || w == 2 || w == 4 || w == 8);
  uint64_t v = 0;
  for (int i = w - 1; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

void store_le(uint8_t *p, int w, uint64_t v) {
  brem_assert(w == 1 || w == 2 || w == 4 || w == 8);
  for (int i = 0; i < w; i++, v >>= 8) p[i] = (uint8_t)v;
}

namespace {

// (refX a): the unsigned element of w bytes at a; Z for a non-hint a and
// a refused address.
Value *ref_read(int w, Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  Node *a = app_arg(call);
  if (!is_hint_of(a) || refused_address((uint64_t)read_hint_of(a)))
    return finish(out, call, make_z());
  const uint8_t *p = (const uint8_t *)(uintptr_t)read_hint_of(a);
  return finish(out, call, make_hint_unsigned(load_le(p, w)));
}

// ((refX a) v): the low w bytes of v at a; I. Z for a non-hint a or v,
// and for a refused address; nothing is written then.
Value *ref_write(int w, Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call) && is_app(app_fun(call)));
  Node *a = app_arg(app_fun(call));
  Node *v = app_arg(call);
  if (!is_hint_of(a) || !is_hint_of(v)) return finish(out, call, make_z());
  if (refused_address((uint64_t)read_hint_of(a))) return finish(out, call, make_z());
  uint8_t *p = (uint8_t *)(uintptr_t)read_hint_of(a);
  store_le(p, w, (uint64_t)read_hint_of(v));
  return finish(out, call, make_atom_value("I"));
}

} // namespace

Value *prim_refh(Value *out, Value call) { return ref_read(1, out, call); }
Value *prim_refi(Value *out, Value call) { return ref_read(2, out, call); }
Value *prim_refj(Value *out, Value call) { return ref_read(4, out, call); }
Value *prim_refk(Value *out, Value call) { return ref_read(8, out, call); }
Value *prim_refl(Value *out, Value call) { return ref_write(1, out, call); }
Value *prim_refm(Value *out, Value call) { return ref_write(2, out, call); }
Value *prim_refn(Value *out, Value call) { return ref_write(4, out, call); }
Value *prim_refo(Value *out, Value call) { return ref_write(8, out, call); }
