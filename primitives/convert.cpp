// convert.cpp - init, real, zits, cape, lisp and type (see convert.h).
//
// Every handler takes its argument x with one reference of its own, asks
// value_kind of a copy, and hands x on to exactly one kind operation, which
// consumes it, or releases it when it refuses. Results made here are new
// atoms or lists; where a row returns x itself, x's own reference becomes
// the result.
#include "primitives/convert.h"

#include <cstdlib>
#include <cstring>

#include "kinds/cray.h"
#include "kinds/number.h"
#include "kinds/numb.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/show.h"
#include "kinds/trees.h"
#include "kinds/zits.h"
#include "primitives/number_ops.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/value_kind.h"

namespace {

Value refuse(Value x) {
  release_value(x);
  return make_atom_value("Z");
}

inline bool atom_begins(const Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c;
}

// ------------------------------------------------------------ init

// init x: a post of x's bytes, or Z.
Value init_of(Value x) {
  switch (value_kind(copy_value(x))) {
  case 'a': return x;
  case 'r': {
    // The 8 bytes of the double as the real atom stores them.
    ByteString b = make_bytes_from(atom_chars(x) + 1, 8);
    release_value(x);
    return make_post(b);
  }
  case 'i': {
    // The low 8 bits of the 64-bit two's-complement integer.
    uint8_t b = (uint8_t)((uint64_t)read_hint(x) & 0xFF);
    return make_post(make_bytes_of_char(b));
  }
  case 'u': return make_post(zits_bytes(x));
  case 'e':
    if (is_string_tree(copy_value(x))) return make_post(string_of_tree(x));
    return refuse(x);
  default: return refuse(x); // cray, numb
  }
}

// ------------------------------------------------------------ real

// The canonical decimal text of a hint read as a double: a leading "0" of
// a negative text ("05") reads as "-" ("-5"); beyond the double range the
// host's strtod gives an infinity of the sign.
Value hint_as_real(Value x) {
  ByteString t = number_to_text(x);
  if (t->length > 1 && t->data[0] == '0') bytes_ref_at(t, 0) = '-';
  double d = strtod((const char *)t->data, nullptr);
  release_bytes(t);
  return make_real(d);
}

// The double whose 8-byte image a RealBitTree holds, byte 0 lowest.
Value bit_tree_as_real(Value x) {
  ByteString b = bit_tree_bytes(x);
  brem_assert(b->length == 8);
  double d;
  memcpy(&d, b->data, sizeof d);
  release_bytes(b);
  return make_real(d);
}

// real x: a real, or Z.
Value real_of(Value x) {
  switch (value_kind(copy_value(x))) {
  case 'a': {
    // strtod stops at the first NUL at the latest: the atom's text ends
    // with one after the data.
    double d = strtod((const char *)post_data(x), nullptr);
    release_value(x);
    return make_real(d);
  }
  case 'r': return x;
  case 'i': return hint_as_real(x);
  case 'o': return numb_to_double(x);
  case 'u': {
    ByteString b = zits_bytes(x); // NUL-terminated at its length
    double d = atof((const char *)b->data);
    release_bytes(b);
    return make_real(d);
  }
  case 'e':
    if (is_bit_tree(copy_value(x))) return bit_tree_as_real(x);
    return refuse(x);
  default: return refuse(x); // cray
  }
}

// ------------------------------------------------------------ zits

// The bracket text of one byte: "[" b "]", with "[" and "]" escaped.
Value byte_as_zits(uint8_t b) {
  if (b == '[') return make_atom_value("[[q]]");
  if (b == ']') return make_atom_value("[[r]]");
  return make_zits_from(&b, 1);
}

// ((V (X J)) t) -> list_to_zits t; anything else Z. Only the first byte
// of each atom's text is compared.
Value zits_tree_as_zits(Value x) {
  if (!is_app(x)) return refuse(x);
  const Node *f = app_fun(x);
  if (!is_app(f) || !atom_begins(app_fun(f), 'V')) return refuse(x);
  const Node *xj = app_arg(f);
  if (!is_app(xj) || !atom_begins(app_fun(xj), 'X') || !atom_begins(app_arg(xj), 'J'))
    return refuse(x);
  Value t = value_tail(x);
  release_value(x);
  return list_to_zits(t);
}

// zits x: a bracket text, or Z.
Value zits_of(Value x) {
  switch (value_kind(copy_value(x))) {
  case 'a': return post_to_zits(x);
  case 'r': return real_to_zits(x);
  case 'i': return byte_as_zits((uint8_t)((uint64_t)read_hint(x) & 0xFF));
  case 'c': return atom_of_bytes(cray_render(x));
  case 'u': return zits_flatten(x);
  case 'e': return zits_tree_as_zits(x);
  default: return refuse(x); // numb
  }
}

// ------------------------------------------------------------ cape

// "[" + the bytes, "[" written "[q]" and "]" "[r]", + "]"; a newline and a
// NUL stay raw.
Value escape_post(Value x) {
  ByteString d = post_bytes(x);
  int64_t brackets = 0;
  for (int64_t i = 0; i < d->length; i++)
    if (d->data[i] == '[' || d->data[i] == ']') brackets++;
  ByteString t = make_bytes_of_length(d->length + 2 * brackets + 2);
  uint8_t *w = t->data;
  *w++ = '[';
  for (int64_t i = 0; i < d->length; i++) {
    uint8_t c = d->data[i];
    if (c == '[' || c == ']') {
      *w++ = '[';
      *w++ = c == '[' ? 'q' : 'r';
      *w++ = ']';
    } else {
      *w++ = c;
    }
  }
  *w++ = ']';
  brem_assert(w == t->data + t->length);
  release_bytes(d);
  return atom_of_bytes(t);
}

// The post of a zits's inner bytes with [p] [q] [r] read as a newline, "["
// and "]"; a bare "]" or any other "[" group gives Z.
Value unescape_zits(Value x) {
  ByteString b = zits_bytes(x);
  const uint8_t *p = b->data;
  int64_t n = b->length;
  ByteString d = make_bytes_of_length(n); // the result is never longer
  int64_t m = 0;
  bool ok = true;
  for (int64_t i = 0; i < n && ok;) {
    uint8_t c = p[i];
    if (c == ']') {
      ok = false;
    } else if (c == '[') {
      if (i + 2 >= n || p[i + 2] != ']') {
        ok = false;
      } else if (p[i + 1] == 'p' || p[i + 1] == 'q' || p[i + 1] == 'r') {
        d->data[m++] = p[i + 1] == 'p' ? '\n' : p[i + 1] == 'q' ? '[' : ']';
        i += 3;
      } else {
        ok = false;
      }
    } else {
      d->data[m++] = c;
      i++;
    }
  }
  release_bytes(b);
  if (!ok) {
    release_bytes(d);
    return make_atom_value("Z");
  }
  ByteString r = slice_bytes(d, 0, m);
  release_bytes(d);
  return make_post(r);
}

Value cape_of(Value x) {
  switch (value_kind(copy_value(x))) {
  case 'a': return escape_post(x);
  case 'u': return unescape_zits(x);
  default: return refuse(x);
  }
}

// ------------------------------------------------------------ lisp, type

// "[" + show_value x + "]", for any x; no balance test.
Value lisp_of(Value x) {
  ByteString s = show_value(x);
  ByteString t = make_bytes_of_length(s->length + 2);
  t->data[0] = '[';
  if (s->length) memcpy(t->data + 1, s->data, (size_t)s->length);
  t->data[s->length + 1] = ']';
  release_bytes(s);
  return atom_of_bytes(t);
}

const char *kind_name(char kind) {
  switch (kind) {
  case 'a': return "[post]";
  case 'r': return "[real]";
  case 'i': return "[hint]";
  case 'c': return "[cray]";
  case 'o': return "[numb]";
  case 'u': return "[zits]";
  default: return "[void]";
  }
}

// The shared copy of the kind name from the intern table.
Value type_of(Value x) {
  return intern_value(make_atom_value(kind_name(value_kind(x))));
}

using Conversion = Value (*)(Value);

Value *convert_handler(Conversion f, Value *out, Value call) {
  Value x = take_one_operand(call);
  return finish_operator(out, call, f(x));
}

} // namespace

// ------------------------------------------------------------ handlers

Value *prim_init(Value *out, Value call) { return convert_handler(init_of, out, call); }
Value *prim_real(Value *out, Value call) { return convert_handler(real_of, out, call); }
Value *prim_zits(Value *out, Value call) { return convert_handler(zits_of, out, call); }
Value *prim_cape(Value *out, Value call) { return convert_handler(cape_of, out, call); }
Value *prim_lisp(Value *out, Value call) { return convert_handler(lisp_of, out, call); }
Value *prim_type(Value *out, Value call) { return convert_handler(type_of, out, call); }
