// bytes.cpp - rech..reco, relh..relo, redh..redo and remh..remo (see
// bytes.h). One reader and one writer per family, parameterised by the
// element width.
#include "primitives/bytes.h"

#include "primitives/update.h"

#include <cstdint>

#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/zits.h"
#include "primitives/memory.h"
#include "runtime/annotate.h"

namespace {

Value make_z() { return make_atom_value("Z"); }

Value *finish(Value *out, Value call, Value result) {
  brem_assert(out != nullptr && result != nullptr);
  *out = result;
  release_value(call);
  return out;
}

enum class Text { zits, post };

// Argument k of an n-argument call, kept by the call.
Node *argument(const Node *call, int k, int n) {
  const Node *p = call;
  for (int i = 0; i < n - k; i++) {
    brem_assert(is_app(p));
    p = app_fun(p);
  }
  brem_assert(is_app(p));
  return app_arg(p);
}

bool is_post_atom(const Node *v) { return is_atom(v) && atom_chars(v)[0] == '('; }
bool is_flat_zits_atom(const Node *v) { return is_atom(v) && atom_chars(v)[0] == '['; }

bool has_text_kind(Text kind, Node *v) {
  return kind == Text::zits ? is_zits(copy_value(v)) : is_post_atom(v);
}

// The addressed bytes of a flat bracket-text atom or a byte text, in place.
struct Bytes {
  uint8_t *p;
  int64_t n;
};
Bytes bytes_in_place(Text kind, Node *v) {
  if (kind == Text::post) return {post_data(v), post_length_of(v)};
  brem_assert(is_flat_zits_atom(v));
  int64_t len = zits_length_of(v);
  return {atom_chars(v) + 1, len >= 2 ? len - 2 : 0};
}

// The offset rule: o < 0 counts from the end (L added once); the element
// of w bytes must lie in 0..L-1. Writes the place into *at.
bool locate(int64_t o, int64_t length, int w, int64_t *at) {
  if (o < 0) o += length; // no overflow: o < 0 <= length
  if (o < 0 || length < w || o > length - w) return false;
  *at = o;
  return true;
}

// '[' +1, ']' -1, every other byte 0, summed over w bytes.
int bracket_weight(const uint8_t *p, int w) {
  int s = 0;
  for (int i = 0; i < w; i++) s += p[i] == '[' ? 1 : p[i] == ']' ? -1 : 0;
  return s;
}

// The w new bytes of v keep the weight of the w bytes at p.
bool keeps_weight(const uint8_t *p, int w, uint64_t v) {
  uint8_t fresh[8];
  store_le(fresh, w, v);
  return bracket_weight(p, w) == bracket_weight(fresh, w);
}

// ((recX z) o), ((relX s) o): the unsigned element of w bytes at o.
Value *checked_read(Text kind, int w, Value *out, Value call) {
  Node *text = argument(call, 1, 2), *offset = argument(call, 2, 2);
  if (!has_text_kind(kind, text) || !is_hint_of(offset))
    return finish(out, call, make_z());
  int64_t o = read_hint_of(offset), at = 0;
  if (kind == Text::zits && is_app(text)) {
    // A lazy concatenation is read on its flattened inner bytes.
    ByteString b = zits_bytes(copy_value(text));
    Value r = locate(o, b->length, w, &at) ? make_hint_unsigned(load_le(b->data + at, w))
                                           : make_z();
    release_bytes(b);
    return finish(out, call, r);
  }
  Bytes b = bytes_in_place(kind, text);
  if (!locate(o, b.n, w, &at)) return finish(out, call, make_z());
  return finish(out, call, make_hint_unsigned(load_le(b.p + at, w)));
}

// (((recX z) o) v), (((relX s) o) v): the text with the low w bytes of v
// at o; in place for an unshared text (a flat atom for zits), else on a
// copy. Z, with nothing written, for a wrong kind, a place outside the
// text or (zits) a change of bracket weight.
Value *checked_write(Text kind, int w, Value *out, Value call) {
  Node *text = argument(call, 1, 3), *offset = argument(call, 2, 3),
       *value = argument(call, 3, 3);
  if (!has_text_kind(kind, text) || !is_hint_of(offset) || !is_hint_of(value))
    return finish(out, call, make_z());
  int64_t o = read_hint_of(offset), at = 0;
  uint64_t v = (uint64_t)read_hint_of(value);
  bool in_place = argument_is_unshared(call, 3, 1) &&
                  (kind == Text::post || is_atom(text));
  if (in_place) {
    Bytes b = bytes_in_place(kind, text);
    if (!locate(o, b.n, w, &at)) return finish(out, call, make_z());
    if (kind == Text::zits && !keeps_weight(b.p + at, w, v))
      return finish(out, call, make_z());
    store_le(b.p + at, w, v);
    return finish(out, call, copy_value(text));
  }
  ByteString b = kind == Text::zits ? zits_bytes(copy_value(text))
                                    : post_bytes(copy_value(text));
  brem_assert(b->refs == 1);
  if (!locate(o, b->length, w, &at) ||
      (kind == Text::zits && !keeps_weight(b->data + at, w, v))) {
    release_bytes(b);
    return finish(out, call, make_z());
  }
  store_le(b->data + at, w, v);
  return finish(out, call, kind == Text::zits ? make_zits(b) : make_post(b));
}

// The addressed bytes of the unchecked families, in place: a flat
// bracket-text atom (red) or a byte text (rem); false for anything else,
// a lazy concatenation included.
bool unchecked_bytes(Text kind, Node *text, Bytes *b) {
  if (kind == Text::zits ? !is_flat_zits_atom(text) : !is_post_atom(text)) return false;
  *b = bytes_in_place(kind, text);
  return true;
}

// The element of w bytes at d lies inside the n addressed bytes.
bool inside(uint64_t d, int w, int64_t n) {
  return d <= (uint64_t)n && (uint64_t)n - d >= (uint64_t)w;
}

bool is_bracket(uint8_t c) { return c == '[' || c == ']'; }

// The inner bytes of a bracket text stay balanced when the w bytes at at
// become the low w bytes of v: every '[' closed by a later ']'. A write
// that neither removes nor brings a bracket cannot change that; any other
// is checked over the whole text with the new bytes in their place.
bool write_keeps_balance(const Bytes &b, int64_t at, int w, uint64_t v) {
  uint8_t fresh[8];
  store_le(fresh, w, v);
  bool brackets = false;
  for (int i = 0; i < w; i++) brackets |= is_bracket(b.p[at + i]) || is_bracket(fresh[i]);
  if (!brackets) return true;
  int64_t depth = 0;
  for (int64_t i = 0; i < b.n; i++) {
    uint8_t c = i >= at && i < at + w ? fresh[i - at] : b.p[i];
    if (c == '[') depth++;
    else if (c == ']' && --depth < 0) return false;
  }
  return depth == 0;
}

// ((redX z) d), ((remX s) d): the element of w bytes at |d|; Z when it
// does not lie wholly inside the text.
Value *unchecked_read(Text kind, int w, Value *out, Value call) {
  Node *text = argument(call, 1, 2), *offset = argument(call, 2, 2);
  Bytes b;
  if (!unchecked_bytes(kind, text, &b) || !is_hint_of(offset))
    return finish(out, call, make_z());
  uint64_t d = number_magnitude_u64(copy_value(offset));
  if (!inside(d, w, b.n)) return finish(out, call, make_z());
  return finish(out, call, make_hint_unsigned(load_le(b.p + d, w)));
}

// (((redX z) d) v), (((remX s) d) v): the low w bytes of |v| at |d| of the
// text's own node, whoever holds it; the text itself. Z, with nothing
// written, when the element does not lie wholly inside the text or (red)
// the write would leave the bracket text unbalanced.
Value *unchecked_write(Text kind, int w, Value *out, Value call) {
  Node *text = argument(call, 1, 3), *offset = argument(call, 2, 3),
       *value = argument(call, 3, 3);
  Bytes b;
  if (!unchecked_bytes(kind, text, &b) || !is_hint_of(offset) || !is_hint_of(value))
    return finish(out, call, make_z());
  uint64_t d = number_magnitude_u64(copy_value(offset));
  uint64_t v = number_magnitude_u64(copy_value(value));
  if (!inside(d, w, b.n)) return finish(out, call, make_z());
  if (kind == Text::zits && !write_keeps_balance(b, (int64_t)d, w, v))
    return finish(out, call, make_z());
  store_le(b.p + d, w, v);
  return finish(out, call, copy_value(text));
}

} // namespace

#define BYTE_HANDLERS(stem, kind, read, write)                                 \
  Value *prim_##stem##h(Value *o, Value c) { return read(kind, 1, o, c); }     \
  Value *prim_##stem##i(Value *o, Value c) { return read(kind, 2, o, c); }     \
  Value *prim_##stem##j(Value *o, Value c) { return read(kind, 4, o, c); }     \
  Value *prim_##stem##k(Value *o, Value c) { return read(kind, 8, o, c); }     \
  Value *prim_##stem##l(Value *o, Value c) { return write(kind, 1, o, c); }    \
  Value *prim_##stem##m(Value *o, Value c) { return write(kind, 2, o, c); }    \
  Value *prim_##stem##n(Value *o, Value c) { return write(kind, 4, o, c); }    \
  Value *prim_##stem##o(Value *o, Value c) { return write(kind, 8, o, c); }

BYTE_HANDLERS(rec, Text::zits, checked_read, checked_write)
BYTE_HANDLERS(rel, Text::post, checked_read, checked_write)
BYTE_HANDLERS(red, Text::zits, unchecked_read, unchecked_write)
BYTE_HANDLERS(rem, Text::post, unchecked_read, unchecked_write)
