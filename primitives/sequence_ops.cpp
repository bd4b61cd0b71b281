// sequence_ops.cpp - joins, drops, lazy concatenation and repetition of
// byte texts, bracket texts and arrays (see sequence_ops.h).
//
// A text result is assembled once in a ByteString of its final length and
// then made a post or a zits atom; an array result is one new cray atom
// whose kept slots each give their element one more reference.
#include "primitives/sequence_ops.h"

#include <cstdlib>
#include <cstring>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "runtime/annotate.h"
#include "runtime/out_of_memory.h"
#include "runtime/value_kind.h"

namespace {

Value make_z() { return make_atom_value("Z"); }

// The bytes of a text operand: read in place for a post, a new string
// (owned) for every other kind.
struct ByteView {
  const uint8_t *p;
  int64_t n;
  ByteString owned;
};

// v (kept) of kind letter kind: a post its data bytes, a zits its inner
// bytes, a hint or numb its canonical text, a real its "%e" text.
void view_bytes(const Value &v, char kind, ByteView &view) {
  view.owned = nullptr;
  switch (kind) {
  case 'a':
    view.p = post_data(v);
    view.n = post_length_of(v);
    return;
  case 'u': view.owned = zits_bytes(copy_value(v)); break;
  case 'i':
  case 'o': view.owned = number_to_text(copy_value(v)); break;
  case 'r': view.owned = real_to_text(copy_value(v)); break;
  default: brem_assert(false);
  }
  view.p = view.owned->data;
  view.n = view.owned->length;
}

void drop_view(ByteView &view) {
  if (view.owned) release_bytes(view.owned);
  view.owned = nullptr;
}

// A post (kind 'a') or zits (kind 'u') of the bytes (consumed).
Value make_text(char kind, ByteString bytes) {
  return kind == 'a' ? make_post(bytes) : make_zits(bytes);
}

// The count of a drop or a repeat: the hint read as a signed 64-bit
// integer, a larger magnitude taken modulo 2^64 (2^64 + 1 counts 1, 2^63
// counts -2^63).
struct Count {
  int64_t value;      // n
  uint64_t magnitude; // |n|; 2^63 for n = -2^63, beyond every length
};

// n (consumed) must be a hint.
Count read_count(Value n) {
  Count c;
  c.value = read_hint(n);
  c.magnitude = c.value < 0 ? 0 - (uint64_t)c.value : (uint64_t)c.value;
  return c;
}

// A new cray of the count slots of c (kept) from first on, every
// non-empty slot's element gaining one reference.
Value cray_slice(const Value &c, int64_t first, int64_t count) {
  Value r = make_empty_cray(count);
  for (int64_t i = 0; i < count; i++) {
    Node *e = cray_slot(c, first + i);
    if (e) retain_node(e);
    set_cray_slot(r, i, e);
  }
  return r;
}

Value drop_text(Value s, char kind, const Count &c) {
  ByteView view;
  view_bytes(s, kind, view);
  int64_t len = view.n;
  Value r;
  if (c.magnitude > (uint64_t)len) {
    r = make_z();
  } else if (c.magnitude == (uint64_t)len) {
    r = make_atom_value(kind == 'a' ? "()" : "[]");
  } else {
    // n > 0: bytes n .. L-1 stay; n <= 0: bytes 0 .. L+n-1 stay.
    int64_t first = c.value > 0 ? c.value : 0;
    int64_t kept = len - (int64_t)c.magnitude;
    if (kind == 'u' && !sequence_bytes_balance(view.p + first, kept))
      r = make_z();
    else
      r = make_text(kind, make_bytes_from(view.p + first, kept));
  }
  drop_view(view);
  release_value(s);
  return r;
}

Value drop_slots(Value s, const Count &c) {
  int64_t len = cray_length_of(s);
  Value r;
  if (c.magnitude > (uint64_t)len) {
    r = make_z();
  } else {
    // The reverse of the texts: n > 0 drops n slots at the back, n <= 0
    // drops -n slots in front.
    int64_t m = (int64_t)c.magnitude;
    int64_t first = c.value > 0 ? 0 : m;
    r = cray_slice(s, first, len - m);
  }
  release_value(s);
  return r;
}

Value repeat_text(Value s, char kind, const Count &c) {
  ByteView view;
  view_bytes(s, kind, view);
  int64_t len = view.n;
  Value r;
  if (c.value == 0 || len == 0) {
    r = make_atom_value(kind == 'a' ? "()" : "[]");
  } else {
    // n copies of L bytes cannot be held when n L passes what an address
    // space can map: that ends the process as a failed allocation does.
    if ((uint64_t)c.value > MAX_BLOCK_BYTES / (uint64_t)len) out_of_memory();
    int64_t total = c.value * len;
    ByteString bytes = make_bytes_of_length(total);
    memcpy(bytes->data, view.p, (size_t)len);
    // Doubling: the filled prefix is copied after itself until the end.
    int64_t filled = len;
    while (filled < total) {
      int64_t chunk = filled < total - filled ? filled : total - filled;
      memcpy(bytes->data + filled, bytes->data, (size_t)chunk);
      filled += chunk;
    }
    r = make_text(kind, bytes);
  }
  drop_view(view);
  release_value(s);
  return r;
}

Value repeat_slots(Value s, const Count &c) {
  int64_t len = cray_length_of(s);
  Value r;
  if (len == 0 || c.value == 0) {
    r = make_empty_cray(0);
  } else if (c.value > CRAY_MAX_SLOTS / len) {
    r = make_z();
  } else {
    r = make_empty_cray(c.value * len);
    for (int64_t k = 0; k < c.value; k++) {
      for (int64_t i = 0; i < len; i++) {
        Node *e = cray_slot(s, i);
        if (e) retain_node(e);
        set_cray_slot(r, k * len + i, e);
      }
    }
  }
  release_value(s);
  return r;
}

} // namespace

bool sequence_bytes_balance(const uint8_t *p, int64_t n) {
  int64_t depth = 0;
  for (int64_t i = 0; i < n; i++) {
    if (p[i] == '[') {
      depth++;
    } else if (p[i] == ']') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

Value sequence_join(Value a, Value b) {
  char ka = value_kind(copy_value(a)), kb = value_kind(copy_value(b));
  brem_assert(ka == 'a' || ka == 'u' || kb == 'a' || kb == 'u');
  ByteView va, vb;
  view_bytes(a, ka, va);
  view_bytes(b, kb, vb);
  // (plus a b) -> the bytes of a, then those of b.
  ByteString bytes = make_bytes_of_length(va.n + vb.n);
  if (va.n) memcpy(bytes->data, va.p, (size_t)va.n);
  if (vb.n) memcpy(bytes->data + va.n, vb.p, (size_t)vb.n);
  drop_view(va);
  drop_view(vb);
  release_value(a);
  release_value(b);
  return make_text(ka == 'a' || kb == 'a' ? 'a' : 'u', bytes);
}

Value sequence_drop(Value s, Value n) {
  char kind = value_kind(copy_value(s));
  brem_assert(kind == 'a' || kind == 'u' || kind == 'c');
  brem_assert(value_kind(copy_value(n)) == 'i');
  Count c = read_count(n);
  return kind == 'c' ? drop_slots(s, c) : drop_text(s, kind, c);
}

Value sequence_apply(Value a, Value b) {
  brem_assert(value_kind(copy_value(a)) == 'u');
  brem_assert(value_kind(copy_value(b)) == 'u');
  // (dash a b) -> (a b), read as a with b appended as one element.
  Value r = apply1(a, b);
  release_value(a);
  release_value(b);
  return r;
}

Value sequence_repeat(Value s, Value n) {
  char kind = value_kind(copy_value(s));
  brem_assert(kind == 'a' || kind == 'u' || kind == 'c');
  brem_assert(value_kind(copy_value(n)) == 'i');
  Count c = read_count(n);
  if (c.value < 0) {
    release_value(s);
    return make_z();
  }
  return kind == 'c' ? repeat_slots(s, c) : repeat_text(s, kind, c);
}
