// rewrite.cpp - binder forms, substitution, renaming, pair binders, place
// marker numbering and finaliser removal; see rewrite.h.
//
// The rewrites that copy a term bottom-up (substitute, rename_binder,
// expand_pair_binders, defuse_todo) are steps of the one rebuild walk of
// rebuild.h: it visits the nodes in the order the recursive definition
// would, so the results (node sharing included) are those of the recursive
// definitions while the native stack stays flat. Each step struct below
// says which nodes its pass shares and which it rebuilds.
#include "language/rewrite.h"

#include <cstring>
#include <vector>

#include "language/names.h"
#include "language/rebuild.h"
#include "runtime/annotate.h"

// ------------------------------------------------------------ shapes

static inline bool is_exact_atom(const Node *n, const char *text) {
  return is_atom(n) && strcmp((const char *)atom_chars(n), text) == 0;
}

// The atom text a binder position holds: an application counts as "".
static inline uint8_t binder_first_byte(const Node *binder) {
  return is_atom(binder) ? atom_chars(binder)[0] : 0;
}

char binder_kind_of(const Node *t) {
  brem_assert(t != nullptr);
  if (!is_app(t)) return 'o';
  const Node *h = app_fun(t);
  if (!is_app(h)) return 'o';
  const Node *g = app_fun(h);
  // ((\ x) b)
  if (is_exact_atom(g, "\\")) return 'u';
  // ((({ x) e) b)
  if (is_app(g) && is_exact_atom(app_fun(g), "{")) return 'i';
  return 'o';
}

char binder_kind(Value term) {
  char k = binder_kind_of(term);
  release_value(term);
  return k;
}

static inline uint32_t free_set_of(Node *n) { return node_free_variables(n); }

static inline bool zits_data(Node *n) { return node_is_zits_data(n); }

// Whole-text comparison of an atom with a byte string.
static bool atom_text_equals(const Node *a, const ByteString &text) {
  int64_t n = atom_length_of(a);
  return n == text->length &&
         (n == 0 || memcmp(atom_chars(a), text->data, (size_t)n) == 0);
}

static Value atom_of_letter(uint8_t letter) {
  char text[2] = {(char)letter, 0};
  return make_atom_value(text);
}

// ------------------------------------------------------------ substitute

namespace {
// Nodes in which the letter is not free are shared, and so are the binder
// heads (\ y) and ({ y) of the forms rebuilt.
struct SubstituteStep {
  Node *value;
  uint8_t letter;
  uint32_t bit;
  enum : uint8_t {
    APP = 1,  // pop x', f'; push (f' x')
    LAMBDA,   // pop b'; push ((\ y) b') sharing (\ y)
    LET,      // pop b', e'; push ((({ y) e') b') sharing ({ y)
    LET_KEEP, // pop e'; push ((({ y) e') b) sharing ({ y) and b
  };

  void visit(RebuildWalk &w, Node *t) {
    if (!(free_set_of(t) & bit)) {
      w.give(copy_value(t));
      return;
    }
    char kind = binder_kind_of(t);
    if (kind == 'u') {
      // ((\ y) b) -> ((\ y) b[c:=v])
      w.then(t, LAMBDA);
      w.visit(app_arg(t));
    } else if (kind == 'i') {
      Node *let_head = app_fun(t); // (({ y) e)
      Node *binder = app_arg(app_fun(let_head));
      if (binder_first_byte(binder) == letter) {
        // ((({ c) e) b) -> ((({ c) e[c:=v]) b): the body sees its own c.
        w.then(t, LET_KEEP);
      } else {
        // ((({ y) e) b) -> ((({ y) e[c:=v]) b[c:=v])
        w.then(t, LET);
        w.visit(app_arg(t));
      }
      w.visit(app_arg(let_head));
    } else if (zits_data(t)) {
      w.give(copy_value(t));
    } else if (is_atom(t)) {
      // c -> v
      w.give(copy_value(value));
    } else {
      // (f x) -> (f[c:=v] x[c:=v])
      w.visit_parts(t, APP);
    }
  }

  void finish(RebuildWalk &w, Node *t, uint8_t op) {
    switch (op) {
    case APP:
      w.give_application();
      break;
    case LAMBDA: {
      Node *b = w.take();
      w.give(make_application(copy_value(app_fun(t)), b));
      break;
    }
    case LET: {
      Node *b = w.take();
      Node *e = w.take();
      Node *let_binder = app_fun(app_fun(t)); // ({ y)
      w.give(make_application(make_application(copy_value(let_binder), e), b));
      break;
    }
    case LET_KEEP: {
      Node *e = w.take();
      Node *let_binder = app_fun(app_fun(t)); // ({ y)
      w.give(make_application(make_application(copy_value(let_binder), e),
                              copy_value(app_arg(t))));
      break;
    }
    }
  }
};
} // namespace

Value substitute(Value term, Value value, uint8_t letter) {
  brem_assert(term != nullptr && value != nullptr);
  brem_assert(letter >= 'a' && letter <= 'z');
  const uint32_t bit = uint32_t(1) << (letter - 'a');
  if (!(free_set_of(term) & bit)) {
    // c not free: the term itself.
    release_value(value);
    return term;
  }
  SubstituteStep step{value, letter, bit};
  Node *result = rebuild_term(term, step);
  release_value(term);
  release_value(value);
  return result;
}

// ------------------------------------------------------------ substitute_letters

// Definition bodies are shallow: the walk recurses natively up to this
// depth and hands a deeper subterm to substitute, one letter at a time,
// whose explicit stack has no bound.
static constexpr int SUBST_NATIVE_DEPTH = 48;

static inline bool is_atom_exactly(const Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c && atom_chars(n)[1] == 0;
}

static Node *substitute_application(Node *t, Node *const values[26], uint32_t active,
                                    int depth);

// One subterm: shared when none of the letters is free in it, the value
// when it is the variable itself, else rebuilt.
static inline Node *substitute_walk(Node *t, Node *const values[26], uint32_t mask, int depth) {
  uint32_t active = mask & free_set_of(t);
  if (!active) return copy_value(t); // nothing to put in: shared
  if (is_atom(t)) {
    // c -> v: an atom with a free letter is that variable.
    return copy_value(values[__builtin_ctz(active)]);
  }
  return substitute_application(t, values, active, depth);
}

// An application t in which the letters of active (not empty) occur free.
static Node *substitute_application(Node *t, Node *const values[26], uint32_t active,
                                    int depth) {
  if (depth >= SUBST_NATIVE_DEPTH) {
    Node *r = copy_value(t);
    for (uint32_t m = active; m; m &= m - 1) {
      int i = __builtin_ctz(m);
      r = substitute(r, copy_value(values[i]), (uint8_t)('a' + i));
    }
    annotate_in_place(r); // as the nodes above it expect
    return r;
  }
  Node *f = app_fun(t), *x = app_arg(t);
  if (is_app(f)) {
    Node *g = app_fun(f);
    if (is_atom_exactly(g, '\\')) {
      // ((\ y) b) -> ((\ y) b[c:=v]); y is not among the free letters.
      Node *b = substitute_walk(x, values, active, depth + 1);
      return make_annotated_application(copy_value(f), b);
    }
    if (is_app(g) && is_atom_exactly(app_fun(g), '{')) {
      // ((({ y) e) b) -> ((({ y) e[c:=v]) b[c:=v]), the body not seeing
      // the letter y.
      Node *e = substitute_walk(app_arg(f), values, active, depth + 1);
      uint8_t y = binder_first_byte(app_arg(g));
      uint32_t body_mask = active;
      if (y >= 'a' && y <= 'z') body_mask &= ~(uint32_t(1) << (y - 'a'));
      Node *b = substitute_walk(x, values, body_mask, depth + 1);
      return make_annotated_application(make_annotated_application(copy_value(g), e), b);
    }
  }
  // (f x) -> (f[c:=v] x[c:=v])
  Node *f2 = substitute_walk(f, values, active, depth + 1);
  Node *x2 = substitute_walk(x, values, active, depth + 1);
  if (node_tag(f2) == node_tag(f) && node_tag(x2) == node_tag(x)) {
    // The parts carry the tags of the parts they replace, so the new node
    // takes t's tag (annotation reads only the parts' tags and shapes);
    // its free set is t's without the letters put in, the values being
    // closed.
    Node *r = make_application(f2, x2);
    r->header = (t->header & ~(REFS_MASK | (AUX_MASK << AUX_SHIFT))) |
                (uint64_t(node_aux(t) & ~active) << AUX_SHIFT) | 1;
    return r;
  }
  return make_annotated_application(f2, x2);
}

Value substitute_letters(Node *term, Node *const values[26], uint32_t letters) {
  brem_assert(term != nullptr);
  brem_assert(letters < (uint32_t(1) << 26));
  return substitute_walk(term, values, letters, 0);
}

// ------------------------------------------------------------ rename_binder

// The key of a binder met while renaming: normalize_name of a definable
// name, and the binder itself when it is already a key ("+" left by an
// earlier renaming of the same definition, which normalised "[+]").
static ByteString binder_key(Node *binder) {
  ByteString text = atom_text(binder);
  if (text->length == 1 && is_operator_char(text->data[0])) return text;
  return normalize_name(text);
}

// The renamed binder: its key, or the letter when that equals name.
static Value renamed_binder(Node *binder, const ByteString &name,
                            uint8_t letter) {
  ByteString key = binder_key(binder);
  if (bytes_equal(key, name)) {
    release_bytes(key);
    return atom_of_letter(letter);
  }
  return atom_of_bytes(key);
}

namespace {
// Every application node is rebuilt, its binder forms with new "\" and
// "{" atoms and renamed binders.
struct RenameStep {
  ByteString name; // kept by the caller
  uint8_t letter;
  enum : uint8_t { APP = 1, LAMBDA, LET };

  void visit(RebuildWalk &w, Node *t) {
    if (is_atom(t)) {
      // An atom named name becomes the letter; any other atom stays.
      w.give(atom_text_equals(t, name) ? atom_of_letter(letter) : copy_value(t));
      return;
    }
    char kind = binder_kind_of(t);
    if (kind == 'i') {
      // ((({ y) e) b) -> ((({ y') e') b')
      w.then(t, LET);
      w.visit(app_arg(t));
      w.visit(app_arg(app_fun(t)));
    } else if (kind == 'u') {
      // ((\ y) b) -> ((\ y') b')
      w.then(t, LAMBDA);
      w.visit(app_arg(t));
    } else {
      // (f x) -> (f' x')
      w.visit_parts(t, APP);
    }
  }

  void finish(RebuildWalk &w, Node *t, uint8_t op) {
    switch (op) {
    case APP:
      w.give_application();
      break;
    case LAMBDA: {
      Node *b = w.take();
      Value y = renamed_binder(app_arg(app_fun(t)), name, letter);
      w.give(make_application(make_application(make_atom_value("\\"), y), b));
      break;
    }
    case LET: {
      Node *b = w.take();
      Node *e = w.take();
      Value y = renamed_binder(app_arg(app_fun(app_fun(t))), name, letter);
      w.give(make_application(
          make_application(make_application(make_atom_value("{"), y), e), b));
      break;
    }
    }
  }
};
} // namespace

Value rename_binder(Value term, ByteString name, uint8_t letter) {
  brem_assert(term != nullptr);
  brem_assert(letter >= 'a' && letter <= 'z');
  require_global_name(share_bytes(name));
  RenameStep step{name, letter};
  Node *result = rebuild_term(term, step);
  release_value(term);
  release_bytes(name);
  return result;
}

// ------------------------------------------------------------ pair binders

// r is a freshly rebuilt node. When it is a strict let whose binder is a
// pair (P Q) of definable names, gives the three lets that replace it:
//   ((({ (P Q)) e) b) -> ((({ Q) e) ((({ P) (Q K)) ((({ Q) (Q H)) b)))
// else r itself.
static Value expand_one_pair(Value r) {
  if (binder_kind_of(r) != 'i') return r;
  Node *let_head = app_fun(r);           // (({ B) e)
  Node *let_binder = app_fun(let_head);  // ({ B)
  Node *pair = app_arg(let_binder);      // B
  if (!is_app(pair)) return r;
  Node *p = app_fun(pair);
  Node *q = app_arg(pair);
  if (!is_atom(p) || !is_atom(q)) return r;
  ByteString p_text = atom_text(p);
  ByteString q_text = atom_text(q);
  bool definable = is_definable_name_bytes(p_text->data, p_text->length) &&
                   is_definable_name_bytes(q_text->data, q_text->length);
  release_bytes(p_text);
  if (!definable) {
    release_bytes(q_text);
    return r;
  }
  Node *brace = app_fun(let_binder);
  Node *e = app_arg(let_head);
  Node *b = app_arg(r);
  ByteString q_key = normalize_name(q_text);
  // ((({ Q) (Q' H)) b)
  Value second = make_application(
      make_application(
          make_application(copy_value(brace), copy_value(q)),
          make_application(atom_of_bytes(share_bytes(q_key)),
                           make_atom_value("H"))),
      copy_value(b));
  // ((({ P) (Q' K)) second)
  Value first = make_application(
      make_application(
          make_application(copy_value(brace), copy_value(p)),
          make_application(atom_of_bytes(q_key), make_atom_value("K"))),
      second);
  // ((({ Q) e) first)
  Value result = make_application(
      make_application(make_application(copy_value(brace), copy_value(q)),
                       copy_value(e)),
      first);
  release_value(r);
  return result;
}

namespace {
// Every application node is rebuilt, then tested for a pair binder.
struct PairStep {
  enum : uint8_t { APP = 1 };
  void visit(RebuildWalk &w, Node *t) {
    if (is_atom(t))
      w.give(copy_value(t));
    else
      w.visit_parts(t, APP);
  }
  void finish(RebuildWalk &w, Node *, uint8_t) {
    // (f x) -> (f' x'), then the pair test on the new node.
    Node *x = w.take();
    Node *f = w.take();
    w.give(expand_one_pair(make_application(f, x)));
  }
};
} // namespace

Value expand_pair_binders(Value term) {
  brem_assert(term != nullptr);
  PairStep step;
  Node *result = rebuild_term(term, step);
  release_value(term);
  return result;
}

// ------------------------------------------------------------ place markers

void number_place_markers(Value term, PlaceLineSet &lines) {
  brem_assert(term != nullptr);
  std::vector<Node *> pending;
  pending.push_back(term);
  while (!pending.empty()) {
    Node *t = pending.back();
    pending.pop_back();
    if (is_app(t)) {
      // Prefix order: the function part before the argument part.
      pending.push_back(app_arg(t));
      pending.push_back(app_fun(t));
      continue;
    }
    if (atom_chars(t)[0] != '`') continue;
    brem_assert(!lines.empty());
    auto smallest = lines.begin();
    // Only the aux field changes; count and tag stay.
    set_aux_field(t, (uint64_t)*smallest & AUX_MASK);
    lines.erase(smallest);
  }
  release_value(term);
}

// ------------------------------------------------------------ defuse_todo

static inline bool is_pending_finaliser(const Node *t) {
  // ((todo X) Y)
  return is_app(t) && is_app(app_fun(t)) &&
         is_exact_atom(app_fun(app_fun(t)), "todo");
}

namespace {
// A node none of whose parts changes is shared.
struct DefuseStep {
  enum : uint8_t { APP = 1 };
  void visit(RebuildWalk &w, Node *t) {
    if (is_atom(t)) {
      w.give(copy_value(t));
    } else if (is_pending_finaliser(t)) {
      // ((todo X) Y) -> Z
      w.give(make_atom_value("Z"));
    } else {
      w.visit_parts(t, APP);
    }
  }
  void finish(RebuildWalk &w, Node *t, uint8_t) {
    Node *x = w.take();
    Node *f = w.take();
    if (f == app_fun(t) && x == app_arg(t)) {
      // Nothing changed below: share the node itself.
      release_value(f);
      release_value(x);
      w.give(copy_value(t));
    } else {
      w.give(make_application(f, x));
    }
  }
};
} // namespace

Value defuse_todo(Value value) {
  brem_assert(value != nullptr);
  DefuseStep step;
  Node *result = rebuild_term(value, step);
  release_value(value);
  return result;
}
