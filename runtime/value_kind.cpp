// value_kind.cpp - the kind letter of a value (see value_kind.h).
#include "runtime/value_kind.h"

#include "runtime/annotate.h"

static inline bool atom_begins(const Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c;
}

static char kind_of(Node *n) {
  if (is_atom(n)) {
    const uint8_t *t = atom_chars(n);
    switch (t[0]) {
    case ' ': return 'r';
    case '(': return 'a';
    case '\n': return 'c';
    case '[': return 'u';
    default: break;
    }
    if (t[0] >= '0' && t[0] <= '9') return t[0] == '0' && t[1] == '0' ? 'o' : 'i';
    return 'e';
  }
  if (node_is_zits_data(n)) return 'u';
  Node *f = app_fun(n);
  if (is_atom(f)) return 'e';
  // ((J H) x) and ((J K) x): the number lists of numb and hint.
  if (atom_begins(app_fun(f), 'J')) {
    if (atom_begins(app_arg(f), 'H')) return 'o';
    if (atom_begins(app_arg(f), 'K')) return 'i';
  }
  return 'e';
}

char value_kind(Value v) {
  char k = kind_of(v);
  release_value(v);
  return k;
}
