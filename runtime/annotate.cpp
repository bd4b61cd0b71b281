// annotate.cpp - computing the annotation of atoms and applications.
#include "runtime/annotate.h"

#include <cstring>
#include <vector>

#include "runtime/charnames.h"

int (*name_atom_arity)(const uint8_t *t, int64_t len) = nullptr;

// ------------------------------------------------------------ header writes

static inline void write_annotation(Node *n, uint8_t tag, uint32_t aux) {
  n->header = (n->header & REFS_MASK) | (uint64_t(aux) << AUX_SHIFT) |
              (uint64_t(tag) << TAG_SHIFT);
}

static inline uint8_t arity_code(int arity) {
  return (uint8_t)(arity + ARITY_BIAS);
}

// ------------------------------------------------------------ atoms

static void annotate_atom(Node *n) {
  const uint8_t *t = atom_chars(n);
  uint8_t c = t[0];
  uint8_t tag = node_tag(n);
  // Place markers, arrays and the cycle marker take one argument.
  if (c == '`' || c == '\n' || c == ')') {
    set_node_tag(n, tag | arity_code(1));
    return;
  }
  if (c == ']') { // error values take two
    set_node_tag(n, tag | arity_code(2));
    return;
  }
  if (c == '[') {
    set_node_tag(n, tag | TAG_ZITS);
    return;
  }
  if (c >= '0' && c <= '9') { // numbers are never names
    set_node_tag(n, tag | arity_code(1));
    return;
  }
  // A name's text ends at its first NUL; only lower names are long.
  int64_t len = 0;
  if (c == '_' || (c >= 'a' && c <= 'z')) len = (int64_t)strlen((const char *)t);
  else if (c != 0 && t[1] == 0) len = 1;
  int arity = 1; // numbers, byte texts, reals, the empty atom, non-names
  if (len > 0) {
    if (name_atom_arity) arity = name_atom_arity(t, len);
    else if (len == 1 && c >= 'a' && c <= 'z') arity = NAME_UNDEFINED;
  }
  if (arity != NAME_UNDEFINED) {
    set_node_tag(n, (uint8_t)(tag | arity_code(arity)));
    return;
  }
  // Undefined: only a local variable may be; its arity is unknown.
  brem_assert(len == 1 && c >= 'a' && c <= 'z');
  write_annotation(n, (uint8_t)(TAG_ATOM | arity_code(ARITY_UNKNOWN)),
                   uint32_t(1) << (c - 'a'));
}

// ------------------------------------------------------------ zits concatenation

// The flattened text of zits data whose cached length is known and at most
// CHAR_NAME_MAX_LENGTH, written to buf; returns its length. The parts of a
// node are strictly shorter than the node, so this nests at most that deep.
static int64_t short_zits_text(const Node *z, uint8_t *buf) {
  int64_t len = node_aux(z);
  brem_assert(len >= 2 && len <= CHAR_NAME_MAX_LENGTH);
  if (is_atom(z)) {
    memcpy(buf, atom_chars(z), (size_t)len);
    return len;
  }
  int64_t head = short_zits_text(app_fun(z), buf);
  uint8_t elem[CHAR_NAME_MAX_LENGTH];
  int64_t elen = short_zits_text(app_arg(z), elem);
  // s ++ e: s without its final ']', then e (one character when e is that
  // character's name), then ']'.
  int code = char_name_code(elem, elen);
  if (code >= 0) {
    buf[head - 1] = (uint8_t)code;
    buf[head] = ']';
    return head + 1;
  }
  brem_assert(head + elen <= CHAR_NAME_MAX_LENGTH);
  memcpy(buf + head - 1, elem, (size_t)elen);
  buf[head - 1 + elen] = ']';
  return head + elen;
}

// Length of the concatenation (f x) when both lengths are known, else 0.
static uint32_t concat_length(const Node *f, const Node *x) {
  uint64_t fl = node_aux(f), xl = node_aux(x);
  if (fl < 2 || xl < 2) return 0;
  uint64_t elem = xl;
  if ((int64_t)xl >= CHAR_NAME_MIN_LENGTH && (int64_t)xl <= CHAR_NAME_MAX_LENGTH) {
    uint8_t buf[CHAR_NAME_MAX_LENGTH];
    int64_t n = short_zits_text(x, buf);
    if (is_char_name(buf, n)) elem = 1; // x is appended as one character
  }
  uint64_t total = fl + elem;
  return total < AUX_LIMIT ? (uint32_t)total : 0;
}

// ------------------------------------------------------------ applications

static inline bool is_zits_tag(const Node *n) {
  return (node_tag(n) & 0x7F) == TAG_ZITS;
}
static inline int arity_read(const Node *n) {
  return is_zits_tag(n) ? 1 : (int)(node_tag(n) & TAG_ARITY) - ARITY_BIAS;
}
static inline bool redex_read(const Node *n) {
  return !is_zits_tag(n) && (node_tag(n) & TAG_REDEX);
}
static inline bool atom_begins(const Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c;
}

// Annotates (F X) whose parts are both annotated.
static void annotate_application(Node *n) {
  Node *f = app_fun(n);
  Node *x = app_arg(n);
  bool fz = is_zits_tag(f);
  if (fz && is_zits_tag(x)) {
    // Bracket text applied to bracket text: a lazy concatenation.
    write_annotation(n, TAG_ZITS, concat_length(f, x));
    return;
  }
  int arity;
  if (fz) {
    arity = 0; // a bracket text applied to an argument is saturated
  } else {
    int a = arity_read(f);
    arity = a == ARITY_UNKNOWN ? a : a <= -51 ? a : a - 1;
  }
  uint8_t tag = arity_code(arity);
  uint32_t fv;
  if (is_app(f) && atom_begins(app_fun(f), '\\')) {
    // ((\ w) B): free(B) without w; nothing inside a lambda is a redex.
    fv = free_set_reading(x) & ~free_set_reading(f);
  } else {
    if (redex_read(f) || redex_read(x) || arity_read(x) < 1) tag |= TAG_REDEX;
    if (is_app(f) && atom_begins(app_fun(f), '{')) {
      // (({ w) E): the value does not see its binder.
      fv = free_set_reading(x);
    } else if (is_app(f) && is_app(app_fun(f)) &&
               atom_begins(app_fun(app_fun(f)), '{')) {
      // ((({ w) E) B): free(E) together with free(B) without w.
      const Node *w = app_arg(app_fun(f));
      fv = free_set_reading(f) | (free_set_reading(x) & ~free_set_reading(w));
    } else {
      fv = free_set_reading(f) | free_set_reading(x);
    }
  }
  write_annotation(n, tag, fv);
}

void annotate_from_parts(Node *n) {
  brem_assert(node_is_annotated(app_fun(n)) && node_is_annotated(app_arg(n)));
  annotate_application(n);
}

// ------------------------------------------------------------ the walk

void annotate_in_place(Node *root) {
  if (node_is_annotated(root)) return;
  if (is_atom(root)) {
    annotate_atom(root);
    return;
  }
  // The common case, a node built at run time: its parts are annotated or
  // atoms, and no stack is needed.
  Node *f = app_fun(root), *x = app_arg(root);
  if (!node_is_annotated(f) && is_atom(f)) annotate_atom(f);
  if (node_is_annotated(f) && !node_is_annotated(x) && is_atom(x)) annotate_atom(x);
  if (node_is_annotated(f) && node_is_annotated(x)) {
    annotate_application(root);
    return;
  }
  // One stack for every walk, kept between calls (no allocation per walk).
  static std::vector<Node *> stack;
  const size_t base = stack.size();
  stack.push_back(root);
  while (stack.size() > base) {
    Node *n = stack.back();
    if (node_is_annotated(n)) {
      stack.pop_back();
    } else if (is_atom(n)) {
      annotate_atom(n);
      stack.pop_back();
    } else if (!node_is_annotated(app_fun(n))) {
      stack.push_back(app_fun(n));
    } else if (!node_is_annotated(app_arg(n))) {
      stack.push_back(app_arg(n));
    } else {
      annotate_application(n);
      stack.pop_back();
    }
  }
}

// ------------------------------------------------------------ queries

void annotate_node(Value v) {
  ensure_annotated(v);
  release_value(v);
}

int arity_of(Value v) {
  int a = node_arity(v);
  release_value(v);
  return a;
}

bool has_redex(Value v) {
  bool r = node_has_redex(v);
  release_value(v);
  return r;
}

bool is_zits_data(Value v) {
  bool r = node_is_zits_data(v);
  release_value(v);
  return r;
}

bool is_normal_form(Value v) {
  bool r = node_is_normal_form(v);
  release_value(v);
  return r;
}

uint32_t free_variables(Value v) {
  uint32_t r = node_free_variables(v);
  release_value(v);
  return r;
}

bool is_closed(Value v) { return free_variables(v) == 0; }

void require_closed(Value v) { brem_assert(is_closed(v)); }

bool is_zits(Value v) { return is_zits_data(v); }

void require_zits(Value v) { brem_assert(is_zits_data(v)); }

bool is_atom_or_zits(Value v) {
  bool r = is_atom(v) || node_is_zits_data(v);
  release_value(v);
  return r;
}

// ------------------------------------------------------------ spine heads

bool spine_head_is_combinator(Value v) {
  Node *n = v;
  while (!is_atom(n) && !node_is_zits_data(n)) n = app_fun(n);
  bool r = false;
  if (is_atom(n)) {
    uint8_t c = atom_chars(n)[0];
    r = c != 0 && strchr("&ABCDEFHIJKLNQRTUVXZ|", c) != nullptr;
  }
  release_value(v);
  return r;
}
