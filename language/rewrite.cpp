// rewrite.cpp - binder forms, substitution, renaming, pair binders, place
// marker numbering and finaliser removal; see rewrite.h.
//
// Every walk below works on an explicit stack of work items and a stack of
// finished results, in the order the recursive definition would visit the
// nodes, so the results (node sharing included) are those of the recursive
// definitions while the native stack stays flat. The stacks are static and
// used above the base each call found, so a nested call (none happens
// today) would still be safe; results are popped in reverse push order.
#include "language/rewrite.h"

#include <cstring>
#include <vector>

#include "language/names.h"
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
enum SubstOp : uint8_t {
  SUBST_VISIT,      // substitute into node
  SUBST_APP,        // pop x', f'; push (f' x')
  SUBST_LAMBDA,     // pop b'; push ((\ y) b') sharing (\ y)
  SUBST_LET,        // pop b', e'; push ((({ y) e') b') sharing ({ y)
  SUBST_LET_KEEP,   // pop e'; push ((({ y) e') b) sharing ({ y) and b
};
struct SubstItem {
  Node *node;
  SubstOp op;
};
} // namespace

static std::vector<SubstItem> subst_work;
static std::vector<Node *> subst_results;

Value substitute(Value term, Value value, uint8_t letter) {
  brem_assert(term != nullptr && value != nullptr);
  brem_assert(letter >= 'a' && letter <= 'z');
  const uint32_t bit = uint32_t(1) << (letter - 'a');
  if (!(free_set_of(term) & bit)) {
    // c not free: the term itself.
    release_value(value);
    return term;
  }
  const size_t work_base = subst_work.size();
  const size_t result_base = subst_results.size();
  subst_work.push_back({term, SUBST_VISIT});
  while (subst_work.size() > work_base) {
    SubstItem item = subst_work.back();
    subst_work.pop_back();
    Node *t = item.node;
    switch (item.op) {
    case SUBST_VISIT: {
      if (!(free_set_of(t) & bit)) {
        subst_results.push_back(copy_value(t));
        break;
      }
      char kind = binder_kind_of(t);
      if (kind == 'u') {
        // ((\ y) b) -> ((\ y) b[c:=v])
        subst_work.push_back({t, SUBST_LAMBDA});
        subst_work.push_back({app_arg(t), SUBST_VISIT});
      } else if (kind == 'i') {
        Node *let_head = app_fun(t);           // (({ y) e)
        Node *binder = app_arg(app_fun(let_head));
        if (binder_first_byte(binder) == letter) {
          // ((({ c) e) b) -> ((({ c) e[c:=v]) b): the body sees its own c.
          subst_work.push_back({t, SUBST_LET_KEEP});
        } else {
          // ((({ y) e) b) -> ((({ y) e[c:=v]) b[c:=v])
          subst_work.push_back({t, SUBST_LET});
          subst_work.push_back({app_arg(t), SUBST_VISIT});
        }
        subst_work.push_back({app_arg(let_head), SUBST_VISIT});
      } else if (zits_data(t)) {
        subst_results.push_back(copy_value(t));
      } else if (is_atom(t)) {
        // c -> v
        subst_results.push_back(copy_value(value));
      } else {
        // (f x) -> (f[c:=v] x[c:=v])
        subst_work.push_back({t, SUBST_APP});
        subst_work.push_back({app_arg(t), SUBST_VISIT});
        subst_work.push_back({app_fun(t), SUBST_VISIT});
      }
      break;
    }
    case SUBST_APP: {
      Node *x = subst_results.back();
      subst_results.pop_back();
      Node *f = subst_results.back();
      subst_results.pop_back();
      subst_results.push_back(make_application(f, x));
      break;
    }
    case SUBST_LAMBDA: {
      Node *b = subst_results.back();
      subst_results.pop_back();
      subst_results.push_back(make_application(copy_value(app_fun(t)), b));
      break;
    }
    case SUBST_LET: {
      Node *b = subst_results.back();
      subst_results.pop_back();
      Node *e = subst_results.back();
      subst_results.pop_back();
      Node *let_binder = app_fun(app_fun(t)); // ({ y)
      subst_results.push_back(make_application(
          make_application(copy_value(let_binder), e), b));
      break;
    }
    case SUBST_LET_KEEP: {
      Node *e = subst_results.back();
      subst_results.pop_back();
      Node *let_binder = app_fun(app_fun(t)); // ({ y)
      subst_results.push_back(
          make_application(make_application(copy_value(let_binder), e),
                           copy_value(app_arg(t))));
      break;
    }
    }
  }
  brem_assert(subst_results.size() == result_base + 1);
  Node *result = subst_results.back();
  subst_results.pop_back();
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

namespace {
enum RebuildOp : uint8_t {
  REBUILD_VISIT,
  REBUILD_APP,    // pop x', f'; push (f' x')
  REBUILD_LAMBDA, // pop b'; push ((\ y') b')
  REBUILD_LET,    // pop b', e'; push ((({ y') e') b')
};
// A node and its step in one word: nodes are 8-byte aligned, so the step
// goes in the low bits and a deep term costs one word per pending step.
struct RebuildItem {
  uintptr_t bits;
  RebuildItem(Node *n, RebuildOp op) : bits((uintptr_t)n | op) {}
  Node *node() const { return (Node *)(bits & ~uintptr_t(7)); }
  RebuildOp op() const { return (RebuildOp)(bits & 7); }
};
} // namespace

static std::vector<RebuildItem> rebuild_work;
static std::vector<Node *> rebuild_results;

// After an outermost walk, gives back what a deep term made the stacks
// hold, so that one long definition does not keep it for the run.
static void trim_rebuild_stacks() {
  constexpr size_t KEEP = 1 << 14;
  if (rebuild_work.empty() && rebuild_work.capacity() > KEEP)
    std::vector<RebuildItem>().swap(rebuild_work);
  if (rebuild_results.empty() && rebuild_results.capacity() > KEEP)
    std::vector<Node *>().swap(rebuild_results);
}

static inline Node *pop_rebuilt() {
  Node *n = rebuild_results.back();
  rebuild_results.pop_back();
  return n;
}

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

Value rename_binder(Value term, ByteString name, uint8_t letter) {
  brem_assert(term != nullptr);
  brem_assert(letter >= 'a' && letter <= 'z');
  require_global_name(share_bytes(name));
  const size_t work_base = rebuild_work.size();
  const size_t result_base = rebuild_results.size();
  rebuild_work.push_back({term, REBUILD_VISIT});
  while (rebuild_work.size() > work_base) {
    RebuildItem item = rebuild_work.back();
    rebuild_work.pop_back();
    Node *t = item.node();
    switch (item.op()) {
    case REBUILD_VISIT: {
      if (is_atom(t)) {
        // An atom named name becomes the letter; any other atom stays.
        rebuild_results.push_back(atom_text_equals(t, name)
                                      ? atom_of_letter(letter)
                                      : copy_value(t));
        break;
      }
      char kind = binder_kind_of(t);
      if (kind == 'i') {
        // ((({ y) e) b) -> ((({ y') e') b')
        rebuild_work.push_back({t, REBUILD_LET});
        rebuild_work.push_back({app_arg(t), REBUILD_VISIT});
        rebuild_work.push_back({app_arg(app_fun(t)), REBUILD_VISIT});
      } else if (kind == 'u') {
        // ((\ y) b) -> ((\ y') b')
        rebuild_work.push_back({t, REBUILD_LAMBDA});
        rebuild_work.push_back({app_arg(t), REBUILD_VISIT});
      } else {
        // (f x) -> (f' x')
        rebuild_work.push_back({t, REBUILD_APP});
        rebuild_work.push_back({app_arg(t), REBUILD_VISIT});
        rebuild_work.push_back({app_fun(t), REBUILD_VISIT});
      }
      break;
    }
    case REBUILD_APP: {
      Node *x = pop_rebuilt();
      Node *f = pop_rebuilt();
      rebuild_results.push_back(make_application(f, x));
      break;
    }
    case REBUILD_LAMBDA: {
      Node *b = pop_rebuilt();
      Value y = renamed_binder(app_arg(app_fun(t)), name, letter);
      rebuild_results.push_back(make_application(
          make_application(make_atom_value("\\"), y), b));
      break;
    }
    case REBUILD_LET: {
      Node *b = pop_rebuilt();
      Node *e = pop_rebuilt();
      Value y = renamed_binder(app_arg(app_fun(app_fun(t))), name, letter);
      rebuild_results.push_back(make_application(
          make_application(make_application(make_atom_value("{"), y), e),
          b));
      break;
    }
    }
  }
  brem_assert(rebuild_results.size() == result_base + 1);
  Node *result = pop_rebuilt();
  trim_rebuild_stacks();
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

Value expand_pair_binders(Value term) {
  brem_assert(term != nullptr);
  const size_t work_base = rebuild_work.size();
  const size_t result_base = rebuild_results.size();
  rebuild_work.push_back({term, REBUILD_VISIT});
  while (rebuild_work.size() > work_base) {
    RebuildItem item = rebuild_work.back();
    rebuild_work.pop_back();
    Node *t = item.node();
    if (item.op() == REBUILD_VISIT) {
      if (is_atom(t)) {
        rebuild_results.push_back(copy_value(t));
      } else {
        rebuild_work.push_back({t, REBUILD_APP});
        rebuild_work.push_back({app_arg(t), REBUILD_VISIT});
        rebuild_work.push_back({app_fun(t), REBUILD_VISIT});
      }
      continue;
    }
    brem_assert(item.op() == REBUILD_APP);
    // (f x) -> (f' x'), then the pair test on the new node.
    Node *x = pop_rebuilt();
    Node *f = pop_rebuilt();
    rebuild_results.push_back(expand_one_pair(make_application(f, x)));
  }
  brem_assert(rebuild_results.size() == result_base + 1);
  Node *result = pop_rebuilt();
  trim_rebuild_stacks();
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

Value defuse_todo(Value value) {
  brem_assert(value != nullptr);
  const size_t work_base = rebuild_work.size();
  const size_t result_base = rebuild_results.size();
  rebuild_work.push_back({value, REBUILD_VISIT});
  while (rebuild_work.size() > work_base) {
    RebuildItem item = rebuild_work.back();
    rebuild_work.pop_back();
    Node *t = item.node();
    if (item.op() == REBUILD_VISIT) {
      if (is_atom(t)) {
        rebuild_results.push_back(copy_value(t));
      } else if (is_pending_finaliser(t)) {
        // ((todo X) Y) -> Z
        rebuild_results.push_back(make_atom_value("Z"));
      } else {
        rebuild_work.push_back({t, REBUILD_APP});
        rebuild_work.push_back({app_arg(t), REBUILD_VISIT});
        rebuild_work.push_back({app_fun(t), REBUILD_VISIT});
      }
      continue;
    }
    brem_assert(item.op() == REBUILD_APP);
    Node *x = pop_rebuilt();
    Node *f = pop_rebuilt();
    if (f == app_fun(t) && x == app_arg(t)) {
      // Nothing changed below: share the node itself.
      release_value(f);
      release_value(x);
      rebuild_results.push_back(copy_value(t));
    } else {
      rebuild_results.push_back(make_application(f, x));
    }
  }
  brem_assert(rebuild_results.size() == result_base + 1);
  Node *result = pop_rebuilt();
  release_value(value);
  return result;
}
