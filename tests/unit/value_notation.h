// value_notation.h - values of the element-view and operator tests written
// in a short notation, and their notation back by kind: a post '"' and its
// bytes, a real 'r' and "%g", a cray "{e0,e1}" with "_" for an empty slot,
// a lazy concatenation "cat[...]" and its flattened text, another
// application "(app)", any other atom its text. Builders consume what they
// are given; describe keeps its argument, result consumes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kinds/cray.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/define.h"
#include "runtime/value_kind.h"

namespace value_notation {

// A value from a short notation: '"' and bytes a post of those bytes, 'r'
// and a number a real (strtod: "r-0", "rinf", "rnan"), anything else the
// atom of exactly that text ("5", "05", "001", "[a[b]]", "K").
inline Value v(const std::string &s) {
  if (!s.empty() && s[0] == '"')
    return make_post(make_bytes_from(s.data() + 1, (int64_t)s.size() - 1));
  if (s.size() > 1 && s[0] == 'r') return make_real(strtod(s.c_str() + 1, nullptr));
  return atom_of_bytes(make_bytes_from(s.data(), (int64_t)s.size()));
}

inline Value app(Value f, Value x) { return make_application(f, x); }
inline Value atom(const char *t) { return make_atom_value(t); }

// A cray of the given elements (consumed); null leaves a slot empty.
inline Value cray_of(std::vector<Value> elements) {
  Value c = make_empty_cray((int64_t)elements.size());
  for (size_t i = 0; i < elements.size(); i++)
    if (elements[i]) set_cray_slot(c, (int64_t)i, elements[i]);
  return c;
}

// The bytes of b as a string; b is released.
inline std::string bytes_string(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}

// The notation of x back by its kind (x kept).
inline std::string describe(Node *x) {
  switch (value_kind(copy_value(x))) {
  case 'a': return std::string(1, '"').append(bytes_string(post_bytes(copy_value(x))));
  case 'r': {
    char buf[64];
    snprintf(buf, sizeof buf, "r%g", real_value_of(x));
    return buf;
  }
  case 'c': {
    std::string s = "{";
    for (int64_t i = 0; i < cray_length_of(x); i++) {
      if (i) s += ",";
      Node *e = cray_slot(x, i);
      s += e ? describe(e) : "_";
    }
    return s + "}";
  }
  case 'u':
    if (is_app(x)) return "cat[" + bytes_string(zits_bytes(copy_value(x))) + "]";
    break;
  default: break;
  }
  if (is_app(x)) return "(app)";
  return bytes_string(atom_text(x));
}

// The notation of r, which is released.
inline std::string result(Value r) {
  std::string s = describe(r);
  release_value(r);
  return s;
}

} // namespace value_notation
