// bits.cpp - lots and lits (see bits.h).
#include "primitives/bits.h"

#include <cstring>
#include <vector>

#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "runtime/annotate.h"
#include "runtime/value_kind.h"

namespace {

Value make_z() { return make_atom_value("Z"); }

bool atom_begins(const Node *v, uint8_t c) { return is_atom(v) && atom_chars(v)[0] == c; }
bool is_digit_atom(const Node *v) {
  return is_atom(v) && atom_chars(v)[0] >= '0' && atom_chars(v)[0] <= '9';
}

// The bit of a cell ((J b) rest): 1 for K, 0 for H, -1 when v is no cell.
int cell_bit(const Node *v) {
  if (!is_app(v)) return -1;
  const Node *f = app_fun(v);
  if (!is_app(f) || !atom_begins(app_fun(f), 'J')) return -1;
  const Node *b = app_arg(f);
  if (atom_begins(b, 'K')) return 1;
  if (atom_begins(b, 'H')) return 0;
  return -1;
}

// A raw bit string holding the given bits with a sentinel 1 above them.
ByteString bits_with_sentinel(const std::vector<bool> &bits) {
  size_t m = bits.size();
  ByteString s = bits_zeros((int64_t)m + 1);
  for (size_t i = 0; i < m; i++)
    if (bits[i]) s->data[i >> 3] |= (uint8_t)(1u << (i & 7));
  s->data[m >> 3] |= (uint8_t)(1u << (m & 7));
  return s;
}

// lots of a byte text: the bits of T = 2^n (2B + 1) below its top bit.
Value post_bit_list(Node *x) {
  const uint8_t *d = post_data(x);
  int64_t length = post_length_of(x), n = 0;
  while (n < length && d[length - 1 - n] == 0) n++;
  int64_t body = length - n; // the bytes of B
  // T: bit n set, bit n + 1 + i the bit i of B.
  int64_t top = n + 1 + 8 * body;
  ByteString t = bits_zeros(top);
  t->data[n >> 3] |= (uint8_t)(1u << (n & 7));
  for (int64_t i = 0; i < 8 * body; i++) {
    if (!((d[i >> 3] >> (i & 7)) & 1)) continue;
    int64_t p = n + 1 + i;
    t->data[p >> 3] |= (uint8_t)(1u << (p & 7));
  }
  return bits_to_number_list(bits_trim(t));
}

// lots of a real: its 64 pattern bits, bit 0 outermost.
Value real_bit_list(Node *x) {
  double dv = real_value_of(x);
  ByteString s = make_bytes_of_length(9);
  memcpy(s->data, &dv, 8);
  s->data[8] = 1; // the sentinel above bit 63
  return bits_to_number_list(s);
}

// build_bit_list: a number text as cells, a NumberList copied cell by cell,
// an atom K itself; Z for a malformed cell or tail. One loop over the cells.
Value build_bit_list(Node *x) {
  std::vector<Node *> heads; // the (J b) parts, outermost first
  Node *p = x;
  while (is_app(p)) {
    if (cell_bit(p) < 0) return make_z();
    heads.push_back(app_fun(p));
    p = app_arg(p);
  }
  Value tail;
  if (atom_begins(p, 'K')) tail = copy_value(p);
  else if (is_digit_atom(p)) tail = bits_to_number_list(text_to_bits(atom_text(p)));
  else return make_z();
  // ((J b) rest) rebuilt from the innermost cell out, sharing each (J b).
  for (size_t i = heads.size(); i-- > 0;)
    tail = make_application(copy_value(heads[i]), tail);
  return tail;
}

// lits of a hint, numb or array: walk the cells collecting bits.
Value list_number(Node *x) {
  std::vector<bool> bits;
  Node *p = x;
  while (is_app(p)) {
    int b = cell_bit(p);
    if (b < 0) return make_atom_value("K"); // a malformed cell gives K
    bits.push_back(b == 1);
    p = app_arg(p);
  }
  if (atom_begins(p, 'K')) return bits_to_number(bits_with_sentinel(bits));
  if (!is_digit_atom(p)) return make_z();
  ByteString r = bits_concat(bits_with_sentinel(bits), text_to_bits(atom_text(p)));
  return atom_of_bytes(bits_to_number_text(r));
}

Value *finish(Value *out, Value call, Value result) {
  brem_assert(out != nullptr && result != nullptr);
  *out = result;
  release_value(call);
  return out;
}

} // namespace

Value lots_value(Node *x) {
  switch (value_kind(copy_value(x))) {
  case 'a': return post_bit_list(x);
  case 'r': return real_bit_list(x);
  case 'i':
  case 'o': return build_bit_list(x);
  case 'u': return zits_map_names(copy_value(x));
  default: break;
  }
  if (atom_begins(x, 'K')) return copy_value(x);
  return make_z();
}

Value lits_value(Node *x) {
  switch (value_kind(copy_value(x))) {
  case 'e': return make_z();
  case 'r': return real_to_numb(copy_value(x));
  case 'u':
    return make_hint((int64_t)bytes_prefix_word(zits_bytes(copy_value(x))));
  case 'a':
    return make_hint((int64_t)bytes_prefix_word(post_bytes(copy_value(x))));
  default: return list_number(x);
  }
}

// (lots x) -> the bit list of x.
Value *prim_lots(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  return finish(out, call, lots_value(app_arg(call)));
}

// (lits x) -> the number read from x.
Value *prim_lits(Value *out, Value call) {
  brem_assert(call != nullptr && is_app(call));
  return finish(out, call, lits_value(app_arg(call)));
}
