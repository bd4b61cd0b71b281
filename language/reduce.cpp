// reduce.cpp - the reduction rules: one step of computation on a saturated
// closed application, chosen by its head.
#include <cstdlib>
#include <cstring>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/plan.h"
#include "language/reduce.h"
#include "language/registry.h"
#include "language/resolve.h"
#include "language/rewrite.h"
#include "language/tables.h"
#include "runtime/out_of_memory.h"

void Machine::drop_frames() {
  while (!frames.empty()) {
    Frame f = frames.back();
    frames.pop_back();
    drop_frame(f);
  }
}

// Released environments wait here for reuse, linked through values[0].
static SubstEnv *free_envs = nullptr;

static SubstEnv *new_env(Node *const values[26], uint32_t bound) {
  SubstEnv *env = free_envs;
  if (env) {
    free_envs = (SubstEnv *)env->values[0];
  } else {
    env = (SubstEnv *)malloc(sizeof(SubstEnv));
    if (!env) out_of_memory();
  }
  env->refs = 0;
  env->bound = bound;
  for (uint32_t b = bound; b; b &= b - 1) {
    int i = __builtin_ctz(b);
    env->values[i] = copy_value(values[i]);
  }
  return env;
}

void release_env(SubstEnv *env) {
  if (--env->refs != 0) return;
  for (uint32_t m = env->bound; m; m &= m - 1) release_value(env->values[__builtin_ctz(m)]);
  env->values[0] = (Node *)free_envs;
  free_envs = env;
}

void settle_frame(Frame &f) {
  if (f.kind != FRAME_FUNCTION || !f.env) return;
  Node *y = substitute_letters(f.saved, f.env->values, f.env->bound);
  release_value(f.saved);
  release_env(f.env);
  f.saved = y;
  f.env = nullptr;
}

namespace {

Node *atom_value(const char *text) { return make_atom_value(text); }

// "c" + text: a new atom of one byte followed by the bytes of t.
Node *prefixed_atom(uint8_t c, const ByteString &t) {
  ByteString s = make_bytes_of_length(t->length + 1);
  s->data[0] = c;
  memcpy(s->data + 1, t->data, (size_t)t->length);
  return atom_of_bytes(s);
}

// Whether v is the prelude's reverse application ((\ x) ((\ y) (y x))).
bool is_reverse_application(Node *v) {
  if (!is_app(v) || !is_app(app_fun(v)) || !atom_is(app_fun(app_fun(v)), "\\")) return false;
  Node *x = app_arg(app_fun(v)), *inner = app_arg(v);
  if (!is_atom(x) || !is_app(inner) || !is_app(app_fun(inner)) ||
      !atom_is(app_fun(app_fun(inner)), "\\"))
    return false;
  Node *y = app_arg(app_fun(inner)), *body = app_arg(inner);
  if (!is_atom(y) || !is_app(body)) return false;
  uint8_t cx = atom_chars(x)[0], cy = atom_chars(y)[0];
  return cx != cy && atom_chars(x)[1] == 0 && atom_chars(y)[1] == 0 &&
         is_atom(app_fun(body)) && is_atom(app_arg(body)) &&
         atom_is(app_fun(body), (const char *)atom_chars(y)) &&
         atom_is(app_arg(body), (const char *)atom_chars(x));
}

// Whether the definition of T is still the prelude's, so that ((T y) v)
// may be reduced to (v y) at once. Answered once per epoch of the tables.
bool t_is_reverse_application_now() {
  static uint64_t epoch = 0;
  static NameValueEntry *entry = nullptr;
  static Node *known = nullptr;
  if (epoch != name_table_epoch) {
    entry = name_map_find_cstring(definition_table(), "T");
    epoch = name_table_epoch;
  }
  if (!entry) return false;
  if (entry->second == known) return true;
  if (!is_reverse_application(entry->second)) return false;
  known = entry->second;
  return true;
}

// A lambda form ((\ v) b), v a one-letter atom: its letter (else 0) and b.
uint8_t lambda_letter(Node *d, Node **body) {
  if (!is_app(d) || !is_app(app_fun(d))) return 0;
  Node *b = app_fun(app_fun(d)), *v = app_arg(app_fun(d));
  if (!is_atom(b) || atom_chars(b)[0] != '\\' || atom_chars(b)[1] != 0) return 0;
  if (!is_atom(v) || atom_chars(v)[1] != 0) return 0;
  uint8_t c = atom_chars(v)[0];
  if (c < 'a' || c > 'z') return 0;
  *body = app_arg(d);
  return c;
}

bool is_letter_atom(Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c && atom_chars(n)[1] == 0;
}

// What a head atom's name resolves to (language/resolve).
// A one-byte name has a slot of its own there. A longer one, met as the
// same atom node again and again (the heads in a definition's body), is
// also kept per node in a small direct-mapped table; a kept atom is
// retained, so its address cannot pass to another atom while the table
// refers to it, and an entry is trusted only within its epoch.
struct HeadSlot {
  Node *atom = nullptr;
  uint64_t epoch = 0;
  NameResolution meaning{nullptr, nullptr, false};
};
constexpr size_t HEAD_SLOTS = 1024;
HeadSlot head_slots[HEAD_SLOTS];

} // namespace

const NameResolution &resolve_head(Node *h) {
  const uint8_t *text = atom_chars(h);
  if (text[0] != 0 && text[1] == 0) return resolve_name(text, 1, true);
  HeadSlot &slot = head_slots[((uintptr_t)h >> 4) % HEAD_SLOTS];
  if (slot.atom == h && slot.epoch == name_table_epoch) return slot.meaning;
  const NameResolution &r = resolve_name(text, (int64_t)strlen((const char *)text), true);
  retain_node(h);
  if (slot.atom) release_node(slot.atom);
  slot.atom = h;
  slot.epoch = name_table_epoch;
  slot.meaning = r;
  return slot.meaning;
}

namespace {

// The argument list a1..an of t and its head h (kept by t).
struct Spine {
  Node *head;
  Node *args[16];
  std::vector<Node *> more; // when a spine is longer than 16
  int n = 0;
  Node *arg(int i) const { return n <= 16 ? args[i] : more[i]; }
};

void take_spine(Node *t, Spine &s) {
  int n = 0;
  for (Node *p = t; is_app(p) && !node_is_zits_data(p); p = app_fun(p)) n++;
  s.n = n;
  if (n > 16) s.more.resize(n);
  Node *p = t;
  for (int i = n - 1; i >= 0; i--, p = app_fun(p)) {
    if (n <= 16) s.args[i] = app_arg(p);
    else s.more[i] = app_arg(p);
  }
  s.head = p;
}

// Stop with r: (I r).
Node *stop(Machine &m, Node *r) {
  m.drop_frames();
  return r;
}

// ((\ x) b): the head of the head is exactly the backslash.
bool is_lambda_form(Node *t) {
  if (!is_app(t) || !is_app(app_fun(t))) return false;
  Node *b = app_fun(app_fun(t));
  return is_atom(b) && atom_chars(b)[0] == '\\' && atom_chars(b)[1] == 0;
}

// The letter of a binder atom (an application binder reads as empty).
uint8_t binder_letter(Node *v) { return is_atom(v) ? atom_chars(v)[0] : 0; }

// b[letter := v], b and v kept.
Node *substitute_one(Node *b, Node *v, uint8_t letter) {
  brem_assert(letter >= 'a' && letter <= 'z');
  Node *values[26];
  values[letter - 'a'] = v;
  return substitute_letters(b, values, uint32_t(1) << (letter - 'a'));
}

} // namespace

bool t_is_reverse_application() { return t_is_reverse_application_now(); }

Node *alias_value(Node *h) {
  const uint8_t *text = atom_chars(h);
  uint8_t c = text[0];
  // Heads with rules of their own before the definition rule.
  if (c == 0 || c == '\n' || c == '(' || c == ' ' || (c >= '0' && c <= '9') ||
      c == ')' || c == ']' || c == '[')
    return nullptr;
  if ((c == '{' || c == '\\') && text[1] == 0) return nullptr;
  const NameResolution &r = resolve_head(h);
  if (r.builtin || !r.definition || r.no_memo) return nullptr;
  Node *d = r.definition->second;
  // An atom has no leading lambda; the black hole is no value to hand on.
  if (!is_atom(d) || atom_chars(d)[0] == ')' || !node_is_normal_form(d)) return nullptr;
  return d;
}

bool prelude_truths_intact() {
  static uint64_t epoch = 0;
  static bool intact = false;
  static NameValueEntry *entries[3] = {nullptr, nullptr, nullptr};
  static Node *known[3] = {nullptr, nullptr, nullptr};
  if (epoch == name_table_epoch) {
    // The entries stand; their values may have been replaced (load).
    if (!intact) return false;
    if (entries[0]->second == known[0] && entries[1]->second == known[1] &&
        entries[2]->second == known[2])
      return t_is_reverse_application_now();
  }
  epoch = name_table_epoch;
  intact = false;
  if (!t_is_reverse_application_now()) return false;
  const char *names[3] = {"K", "H", "I"};
  for (int i = 0; i < 3; i++) {
    const NameResolution &r = resolve_name((const uint8_t *)names[i], 1, true);
    if (r.builtin || !r.definition) return false;
    entries[i] = r.definition;
  }
  Node *k = entries[0]->second, *h = entries[1]->second, *i = entries[2]->second;
  Node *kb, *kbb, *hb, *ib;
  uint8_t ka = lambda_letter(k, &kb), kc = ka ? lambda_letter(kb, &kbb) : 0;
  // K = \a\b a, H = \a I, I = \a a.
  if (!ka || !kc || ka == kc || !is_letter_atom(kbb, ka)) return false;
  uint8_t ha = lambda_letter(h, &hb);
  if (!ha || !is_letter_atom(hb, 'I')) return false;
  uint8_t ia = lambda_letter(i, &ib);
  if (!ia || !is_letter_atom(ib, ia)) return false;
  known[0] = k;
  known[1] = h;
  known[2] = i;
  intact = true;
  return true;
}

Node *return_to_frame(const Frame &f, Node *v) {
  switch (f.kind) {
  case FRAME_ARGUMENT:
    // ((B k) f) with v: (f v).
    return make_application(f.saved, v);
  case FRAME_LET: {
    // ((B k) ((\ x) b)) with v: (((\ x) b) v), reduced at once to b[x := v].
    Node *r = substitute_one(f.saved, v, f.letter);
    release_value(f.saved);
    release_value(v);
    return r;
  }
  case FRAME_FUNCTION:
  default:
    // ((B k) (T y)) with v: ((T y) v), which the prelude's T makes (v y).
    if (t_is_reverse_application_now()) return make_application(v, f.saved);
    return make_application(make_application(atom_value("T"), f.saved), v);
  }
}

namespace {

// An atom heading a spine whose steps enter_alias_spine may take: a name
// with the definition or builtin rule, no lazy head, no strict let, and no
// lambda form (whose body is never a redex of the spine).
bool strict_spine_head(Node *h) {
  const uint8_t *text = atom_chars(h);
  uint8_t c = text[0];
  if (c == 0 || c == '\n' || c == '(' || c == ' ' || (c >= '0' && c <= '9') || c == ')' ||
      c == ']' || c == '[' || c == '\\' || is_lazy_head_byte(c))
    return false;
  return !(c == '{' && text[1] == 0);
}

} // namespace

void push_function_frames(Machine &m, Node *const *args, int count, Node *const values[26],
                          uint32_t bound) {
  SubstEnv *env = nullptr;
  for (int i = 0; i < count; i++) {
    if (todo_atoms == 0 && is_app(args[i]) && (node_free_variables(args[i]) & bound)) {
      if (!env) env = new_env(values, bound);
      env->refs++;
      m.push_delayed(copy_value(args[i]), env);
    } else {
      m.push(FRAME_FUNCTION, substitute_letters(args[i], values, bound), 0);
    }
  }
}

// The letters of a definition's binders (letters[0] the outermost) paired
// with their arguments (arg(i) for binder i) as substitute_letters takes
// them: values indexed by letter, the mask of the letters bound returned.
// A letter bound twice takes the argument of its innermost binder, as
// substituting the arguments one after the other would leave it.
template <class Arg>
static uint32_t bind_letters(const uint8_t *letters, int binders, Arg arg, Node *values[26]) {
  uint32_t bound = 0;
  for (int i = binders - 1; i >= 0; i--) {
    brem_assert(letters[i] >= 'a' && letters[i] <= 'z');
    uint32_t bit = uint32_t(1) << (letters[i] - 'a');
    if (bound & bit) continue;
    bound |= bit;
    values[letters[i] - 'a'] = arg(i);
  }
  return bound;
}

// The body of a definition with its arguments put in (values, bound as for
// substitute_letters), as the next term. A body that is an over-applied
// spine of an operator standing for a builtin goes straight into the
// steps the machine takes on it (enter_alias_spine): only its arguments
// are substituted, its spine is never made.
Node *enter_body(Machine &m, Node *body, Node *const values[26], uint32_t bound) {
  int body_arity = is_app(body) ? node_arity(body) : 1;
  if (body_arity <= 0) {
    Node *args[16];
    int n = 0;
    Node *h = body;
    while (is_app(h) && n < 16) {
      args[n++] = app_arg(h); // args[0] is the last argument
      h = app_fun(h);
    }
    // h is the spine's head unless the spine is longer; it is no variable
    // that the arguments replace.
    if (is_atom(h) && !(node_free_variables(h) & bound)) {
      if (body_arity == 0 && strict_spine_head(h)) {
        // A saturated strict call: its steps go to its first argument
        // that is no value, or it is reduced (enter_alias_spine with h
        // standing for itself).
        Node *sub[16];
        for (int i = 0; i < n; i++) sub[i] = substitute_letters(args[i], values, bound);
        return enter_alias_spine(m, h, sub, n, nullptr);
      }
      if (Node *d = body_arity < 0 ? alias_value(h) : nullptr) {
        // The arguments beyond d's arity go into function frames, topmost
        // first; one that the values change waits there unmade while no
        // finaliser can run (a discarded branch is then never made).
        int k = node_arity(d);
        int extra = k == ARITY_UNKNOWN || k >= n ? 0 : n - k;
        push_function_frames(m, args, extra, values, bound);
        Node *sub[16];
        for (int i = extra; i < n; i++) sub[i - extra] = substitute_letters(args[i], values, bound);
        return enter_alias_spine(m, d, sub, n - extra, nullptr);
      }
    }
  }
  return substitute_letters(body, values, bound);
}

// 1. Builtin: the handler reads its arguments off the call node t.
Node *call_builtin(Machine &m, BuiltinRegistryEntry *b, Node *t) {
  Value r = nullptr;
  builtin_calls++;
  b->second.handler(&r, t);
  brem_assert(r != nullptr);
  // A result headed by ")" or "]" stops the evaluation at once.
  if (is_stop_result(r)) return stop(m, r);
  return r;
}

Node *reduce_with_argument(Machine &m, Node *p, Node *v) {
  brem_assert(node_arity(p) == 1 && node_is_normal_form(p) && node_is_normal_form(v));
  // (p v) is saturated and has no redex: the step reduces it. A head that
  // names a definition with parameters is entered without making (p v).
  Node *spine[16];
  int len = 0;
  Node *h = p;
  while (is_app(h) && !node_is_zits_data(h) && len < 16) {
    spine[len++] = app_arg(h); // spine[0] is the last argument of p
    h = app_fun(h);
  }
  if (is_atom(h) && !node_is_zits_data(h)) {
    const uint8_t *text = atom_chars(h);
    uint8_t c = text[0];
    bool named = c != '\n' && c != '(' && c != ' ' && !(c >= '0' && c <= '9') && c != ')' &&
                 c != ']' && !((c == '{' || c == '\\') && text[1] == 0);
    const NameResolution *res = named ? &resolve_head(h) : nullptr;
    if (res && res->builtin) return call_builtin(m, res->builtin, make_annotated_application(p, v));
    if (res && res->definition) {
      // 11. Definition, its arguments a1 .. an being p's and then v.
      if (todo_atoms == 0 && len < 16) {
        Plan *plan = plan_of_definition(res->definition, res->definition->second);
        if (plan && plan_parameters(plan) == len + 1) {
          // A compiled body: entered as an activation on the values.
          Node *args[16];
          for (int i = 0; i < len; i++) args[i] = spine[len - 1 - i];
          args[len] = v;
          start_plan(m, plan, args, len + 1);
          release_value(p);
          release_value(v);
          return nullptr;
        }
      }
      Node *body = res->definition->second;
      uint8_t letters[16];
      int binders = 0;
      while (binders < 16 && is_lambda_form(body)) {
        letters[binders++] = binder_letter(app_arg(app_fun(body)));
        body = app_arg(body);
      }
      if (binders == len + 1 && !is_lambda_form(body)) {
        // Argument i: v for the innermost binder, then p's from its last.
        Node *values[26];
        uint32_t bound = bind_letters(
            letters, binders,
            [&](int i) { return i == binders - 1 ? v : spine[binders - 2 - i]; }, values);
        Node *r = enter_body(m, body, values, bound);
        release_value(p);
        release_value(v);
        return r;
      }
    }
  }
  return reduce_application(m, make_annotated_application(p, v));
}

Node *enter_definition(Machine &m, NameValueEntry *e, Node *head, Node *const *args, int n) {
  brem_assert(n >= 1 && n <= 16);
  Node *body = e->second;
  uint8_t letters[16];
  int binders = 0;
  while (binders < 16 && is_lambda_form(body)) {
    letters[binders++] = binder_letter(app_arg(app_fun(body)));
    body = app_arg(body);
  }
  if (binders == n && !is_lambda_form(body)) {
    // 11. Definition: the arguments into the body in one walk, a letter
    // bound twice taking the argument of its innermost binder.
    Node *values[26];
    uint32_t bound = bind_letters(letters, binders, [&](int i) { return args[i]; }, values);
    Node *r = enter_body(m, body, values, bound);
    for (int i = 0; i < n; i++) release_value(args[i]);
    return r;
  }
  // The binders do not match: the call as the rules take it.
  Node *t = copy_value(head);
  for (int i = 0; i < n; i++) t = make_annotated_application(t, args[i]);
  return reduce_application(m, t);
}

Node *reduce_application(Machine &m, Node *t) {
  brem_assert(node_arity(t) == 0);
  brem_assert(node_free_variables(t) == 0);
  Spine s;
  take_spine(t, s);
  Node *h = s.head;
  bool zits = node_is_zits_data(h);
  uint8_t c = zits ? 0 : atom_chars(h)[0];

  // 1. Builtin: the handler reads its arguments off the call node t.
  const NameResolution *res = nullptr;
  bool named = !zits && is_atom(h) && c != '\n' && c != '(' && c != ' ' &&
               !(c >= '0' && c <= '9') && c != ')' && c != ']';
  if (named) res = &resolve_head(h);
  if (named) {
    if (BuiltinRegistryEntry *b = res->builtin) return call_builtin(m, b, t);
  }

  Node *r = nullptr;
  if (zits) {
    // 6. Bracket text h applied to x: "[]" gives ((x (X J)) K); x = G gives
    // ((V first(h)) rest(h)); else ((x (X J)) list(h)).
    r = reduce_zits_head(copy_value(h), copy_value(s.arg(0)));
  } else if (c == '\n') {
    // 2. Array h applied to x.
    Node *x = s.arg(0);
    int64_t n = cray_length_of(h);
    if (is_atom(x) && atom_chars(x)[0] == 'Z') {
      r = cray_to_list(copy_value(h)); // (cray Z) -> list of its slots
    } else if (n == 0) {
      // (cray m) -> a new cray of m empty slots
      if (is_unsigned_number_form(copy_value(x))) {
        uint64_t size = number_magnitude_u64(copy_value(x));
        r = size < (uint64_t(1) << 26) ? make_empty_cray((int64_t)size) : atom_value("Z");
      } else {
        r = atom_value("Z");
      }
    } else if (is_hint(copy_value(x))) {
      // (cray i) -> K when slot i holds a value, H when empty, Z outside
      int64_t i = read_hint(copy_value(x));
      if (i < 0) i += n;
      if (i >= 0 && i < n) r = atom_value(cray_slot(h, i) ? "K" : "H");
      else r = atom_value("Z");
    } else {
      r = atom_value("Z");
    }
  } else if (c == '{' && atom_chars(h)[1] == 0) {
    // 3. Strict let ((({ v) e) b): b[v := e] once e is a value.
    Node *v = s.arg(0), *e = s.arg(1), *b = s.arg(2);
    if (!node_is_normal_form(e)) {
      m.push(FRAME_LET, copy_value(b), binder_letter(v));
      r = copy_value(e);
    } else {
      r = substitute_one(b, e, binder_letter(v));
    }
  } else if (c == '\\' && atom_chars(h)[1] == 0) {
    // 4. Lambda (((\ v) b) a): b[v := a].
    r = substitute_one(s.arg(1), s.arg(2), binder_letter(s.arg(0)));
  } else if (c >= '0' && c <= '9') {
    // 5. Number n applied to anything: ((V first_bit(n)) rest(n)).
    Value first = number_atom_first_bit(h);
    Value rest = number_atom_rest(h);
    r = make_application(make_application(atom_value("V"), first), rest);
  } else if (c == '(') {
    // 7. Byte text: Z when empty, its byte tree when one byte, else the
    // pair ((V left) right) of its halves.
    int64_t n = post_length_of(h);
    if (n == 0) r = atom_value("Z");
    else if (n == 1) r = post_byte_tree(copy_value(h));
    else
      r = make_application(make_application(atom_value("V"), post_left(copy_value(h))),
                           post_right(copy_value(h)));
  } else if (c == ' ') {
    // 8. Real r applied to x: (bit_tree(r) x).
    r = make_application(real_to_bit_tree(copy_value(h)), copy_value(s.arg(0)));
  } else if (c == ')') {
    // 9. Update ((")name" v)): store the value v under name, continue with v.
    Node *v = copy_value(s.arg(0));
    brem_assert(node_is_normal_form(v));
    ByteString name = make_bytes((const char *)atom_chars(h) + 1);
    NameValueEntry *e = name_map_find(definition_table(), share_bytes(name));
    brem_assert(e != nullptr);
    if (is_lambda_form(v))
      v = make_application(make_application(atom_value("B"), atom_value("I")), v);
    // A name that became no-memo meanwhile (through load) keeps its term.
    if (!name_set_find(no_memo_set(), share_bytes(name))) assign_value(e->second, v);
    release_bytes(name);
    r = v;
  } else if (c == ']') {
    // 10. Stop marker applied to m: stop with "]" + text of m.
    ByteString text = atom_text(s.arg(0));
    r = prefixed_atom(']', text);
    release_bytes(text);
    release_value(t);
    return stop(m, r);
  } else {
    // 11. Definition.
    NameValueEntry *e = res ? res->definition : nullptr;
    if (!e) {
      // Undefined at run time: stop with "]" + name.
      ByteString name = atom_text(h);
      r = prefixed_atom(']', name);
      release_bytes(name);
      release_value(t);
      return stop(m, r);
    }
    Node *d = e->second;
    uint8_t letters[16];
    int binders = 0;
    Node *body = d;
    while (is_lambda_form(body)) {
      brem_assert(binders < s.n && binders < 16);
      letters[binders++] = binder_letter(app_arg(app_fun(body)));
      body = app_arg(body);
    }
    if (binders > 0 && todo_atoms == 0 && s.n <= 16) {
      Plan *plan = plan_of_definition(e, d);
      if (plan && plan_parameters(plan) == s.n) {
        // A compiled body: entered as an activation on the values.
        start_plan(m, plan, s.args, s.n);
        release_value(t);
        return nullptr;
      }
    }
    if (binders > 0) {
      // Arguments into the body, the last for the innermost binder first.
      // One walk for all of them: a letter bound twice takes the argument
      // of its innermost binder, as the last substitution would.
      brem_assert(binders == s.n);
      Node *values[26];
      uint32_t bound = bind_letters(letters, binders, [&](int i) { return s.arg(i); }, values);
      r = enter_body(m, body, values, bound);
    } else if (res->no_memo) {
      r = copy_value(d); // NAME(): evaluated afresh at each use
    } else if (is_atom(d) && atom_chars(d)[0] == ')') {
      // The black hole: the value is needed while it is computed.
      r = prefixed_atom(')', e->first);
      release_value(t);
      return stop(m, r);
    } else if (node_is_normal_form(d)) {
      r = copy_value(d);
    } else {
      // Memoise: the black hole goes in, (")name" d) computes the value.
      Node *term = d; // the table's reference moves to the update term
      e->second = atom_value(")");
      r = make_application(prefixed_atom(')', e->first), term);
    }
  }
  release_value(t);
  return r;
}
