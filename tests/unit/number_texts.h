// number_texts.h - helpers of the number-kind tests: atoms from their text
// and the text of results back (the ByteString or value read is released),
// and NumberLists written as a string of bits.
#pragma once

#include <cstdint>
#include <string>

#include "kinds/hint.h"
#include "kinds/number.h"

namespace number_texts {

inline std::string take(ByteString s) {
  std::string r((const char *)s->data, (size_t)s->length);
  release_bytes(s);
  return r;
}

inline Value atom(const std::string &s) {
  return atom_of_bytes(make_bytes_from(s.data(), (int64_t)s.size()));
}

inline std::string text_of(Value v) {
  std::string r = take(atom_text(v));
  release_value(v);
  return r;
}

// ((J b0) ((J b1) ... tail)) for bits written "1" (K) and "0" (H).
inline Value list(const std::string &bits, Value tail) {
  Value r = tail;
  for (size_t i = bits.size(); i-- > 0;)
    r = make_application(
        make_application(make_atom_value("J"), make_atom_value(bits[i] == '1' ? "K" : "H")),
        r);
  return r;
}

inline Value list(const std::string &bits, const char *tail) {
  return list(bits, make_atom_value(tail));
}

} // namespace number_texts
