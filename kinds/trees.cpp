// trees.cpp - the StringTree and RealBitTree readers and shape tests.
#include "kinds/trees.h"

#include <string>
#include <vector>

namespace {

inline bool atom_begins(const Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c;
}

// ((C x) y) with C an atom beginning with c.
inline bool is_cell(const Node *n, uint8_t c) {
  return is_app(n) && is_app(app_fun(n)) && atom_begins(app_fun(app_fun(n)), c);
}

// The parts of a cell, whatever its constructor; a part that is not there
// is the assertion of value_head and value_tail.
inline const Node *left_part(const Node *n) {
  brem_assert(is_app(n));
  const Node *f = app_fun(n);
  brem_assert(is_app(f));
  return app_arg(f);
}
inline const Node *right_part(const Node *n) {
  brem_assert(is_app(n));
  return app_arg(n);
}

// The eight parts three levels of cells below n, left to right. With
// check, every cell must be a c cell (else false); without, only the
// shape of applications is required.
bool parts_below(const Node *n, uint8_t c, bool check, const Node *out[8]) {
  out[0] = n;
  int count = 1;
  for (int level = 0; level < 3; level++) {
    // Spread in place from the right: slots 2i and 2i+1 are free by then.
    for (int i = count - 1; i >= 0; i--) {
      const Node *m = out[i];
      if (check && !is_cell(m, c)) return false;
      out[2 * i] = left_part(m);
      out[2 * i + 1] = right_part(m);
    }
    count *= 2;
  }
  return true;
}

// A byte tree of c cells whose leaves each begin with one or zero.
bool byte_shape(const Node *n, uint8_t c, uint8_t one, uint8_t zero) {
  const Node *leaves[8];
  if (!parts_below(n, c, true, leaves)) return false;
  for (const Node *l : leaves)
    if (!atom_begins(l, one) && !atom_begins(l, zero)) return false;
  return true;
}

inline bool string_byte_shape(const Node *n) { return byte_shape(n, 'J', 'I', 'H'); }
inline bool bit_byte_shape(const Node *n) { return byte_shape(n, 'V', 'K', 'H'); }

// Leaves l0..l7 weigh 1, 2, 4, ... 128 when they begin with one.
int byte_of_leaves(const Node *n, uint8_t one) {
  const Node *leaves[8];
  parts_below(n, 0, false, leaves);
  int byte = 0;
  for (int k = 0; k < 8; k++)
    if (atom_begins(leaves[k], one)) byte |= 1 << k;
  return byte;
}

int bit_byte_code(const Node *n) {
  brem_assert(bit_byte_shape(n));
  return byte_of_leaves(n, 'K');
}

} // namespace

// ------------------------------------------------------------ StringTree

int64_t tree_bit_weight(Value leaf, int64_t w) {
  int64_t r = atom_begins(leaf, 'I') ? w : 0;
  release_value(leaf);
  return r;
}

// The cell atoms are not looked at; an I leaf is a set bit.
int byte_of_tree(Value v) {
  int byte = byte_of_leaves(v, 'I');
  release_value(v);
  return byte;
}

bool is_byte_tree(Value v) {
  bool r = string_byte_shape(v);
  release_value(v);
  return r;
}

// K; a byte tree; or ((J s1) s2) of two StringTrees.
bool is_string_tree(Value v) {
  std::vector<const Node *> pending{v};
  bool r = true;
  while (r && !pending.empty()) {
    const Node *n = pending.back();
    pending.pop_back();
    if (is_atom(n)) r = atom_begins(n, 'K');
    else if (!is_cell(n, 'J')) r = false;
    else if (!string_byte_shape(n)) {
      pending.push_back(right_part(n));
      pending.push_back(left_part(n));
    }
  }
  release_value(v);
  return r;
}

// K -> ""; byte tree -> its byte; ((J s1) s2) -> bytes(s1) bytes(s2).
ByteString string_of_tree(Value v) {
  std::string out;
  std::vector<const Node *> pending{v};
  while (!pending.empty()) {
    const Node *n = pending.back();
    pending.pop_back();
    if (atom_begins(n, 'K')) continue;
    if (string_byte_shape(n)) {
      out.push_back((char)byte_of_leaves(n, 'I'));
      continue;
    }
    pending.push_back(right_part(n));
    pending.push_back(left_part(n));
  }
  release_value(v);
  return make_bytes_from(out.data(), (int64_t)out.size());
}

// ------------------------------------------------------------ RealBitTree

int bit_tree_byte_code(Value v) {
  int byte = bit_byte_code(v);
  release_value(v);
  return byte;
}

ByteString bit_tree_byte_char(Value v) {
  return make_bytes_of_char((uint8_t)bit_tree_byte_code(v));
}

bool is_bit_tree_byte(Value v) {
  bool r = bit_byte_shape(v);
  release_value(v);
  return r;
}

bool is_bit_tree(Value v) {
  const Node *bytes[8];
  bool r = parts_below(v, 'V', true, bytes);
  for (int j = 0; r && j < 8; j++) r = bit_byte_shape(bytes[j]);
  release_value(v);
  return r;
}

ByteString bit_tree_bytes(Value v) {
  const Node *bytes[8];
  parts_below(v, 0, false, bytes);
  ByteString r = make_bytes_of_length(8);
  for (int j = 0; j < 8; j++) r->data[j] = (uint8_t)bit_byte_code(bytes[j]);
  release_value(v);
  return r;
}
