// machine.cpp - the evaluation loop and the step function.
//
// Every decision reads the annotation cached in the node headers (arity,
// redex flag, bracket-text mark); a node built here is annotated on its
// first query. Frames are kept in a vector owned by the evaluate call; a
// frame holds one reference to its saved term.
#include "language/machine.h"

#include <vector>

#include "language/plan.h"
#include "language/reduce.h"
#include "runtime/annotate.h"
#include "runtime/map.h"
#include "runtime/stack_guard.h"

volatile sig_atomic_t interrupt_pending = 0;
uint64_t machine_steps = 0;
InterruptAction interrupt_action = nullptr;

namespace {

// Lazy heads: first text byte one of & A B C D E F H I J K L N Q R T U V X
// Z |. Their saturated applications reduce without evaluating arguments.
struct LazyTable {
  bool lazy[256] = {};
  LazyTable() {
    for (const char *p = "&ABCDEFHIJKLNQRTUVXZ|"; *p; p++) lazy[(uint8_t)*p] = true;
  }
};
const LazyTable lazy_table;

// The head of t: function parts followed down to an atom or zits data.
inline Node *spine_head(Node *t) {
  while (is_app(t) && !node_is_zits_data(t)) t = app_fun(t);
  return t;
}

inline bool has_lazy_head(Node *t) {
  Node *h = spine_head(t);
  return is_atom(h) && !node_is_zits_data(h) && lazy_table.lazy[atom_chars(h)[0]];
}

// binder_kind == 'i': ((({ v) e) b), the innermost head exactly "{".
inline bool is_strict_let(Node *t) {
  if (!is_app(t)) return false;
  Node *h = app_fun(t);
  if (!is_app(h)) return false;
  Node *g = app_fun(h);
  if (!is_app(g)) return false;
  Node *c = app_fun(g);
  return is_atom(c) && atom_chars(c)[0] == '{' && atom_chars(c)[1] == 0;
}

// A frame ((B k) (T y)). An argument frame whose saved function part is
// itself (T y) has exactly that shape, and counts as one.
inline bool is_function_frame(const Frame &f) {
  if (f.kind == FRAME_FUNCTION) return true;
  if (f.kind != FRAME_ARGUMENT || !is_app(f.saved)) return false;
  Node *h = app_fun(f.saved);
  return is_atom(h) && atom_chars(h)[0] == 'T';
}

// The y of a function frame (its reference), the frame's reference consumed.
inline Node *function_frame_argument(Frame f) {
  if (f.kind == FRAME_FUNCTION) {
    settle_frame(f);
    return f.saved;
  }
  Node *y = copy_value(app_arg(f.saved));
  release_value(f.saved);
  return y;
}

} // namespace

bool is_lazy_head_byte(uint8_t c) { return lazy_table.lazy[c]; }

Node *enter_alias_spine(Machine &m, Node *d, Node *const *args, int n, bool *call_ready) {
  brem_assert(n >= 1 && n <= 16);
  int k = node_arity(d);
  int extra = k == ARITY_UNKNOWN || k >= n ? 0 : n - k;
  for (int i = 0; i < extra; i++) m.push(FRAME_FUNCTION, args[i], 0);
  int first = n - 1; // index of a1
  if (k != ARITY_UNKNOWN && k == n - extra && !lazy_table.lazy[atom_chars(d)[0]] &&
      atom_chars(d)[0] != '\\') {
    int j = first;
    while (j >= extra && node_is_normal_form(args[j])) j--;
    if (j < extra) {
      if (call_ready) *call_ready = true;
    } else {
      // ai = args[j] is the first argument that is no value.
      for (int i = extra; i < j; i++) m.push(FRAME_FUNCTION, args[i], 0);
      Node *r = copy_value(d);
      for (int i = first; i > j; i--) r = make_annotated_application(r, args[i]);
      m.push(FRAME_ARGUMENT, r, 0);
      return args[j];
    }
  }
  Node *r = copy_value(d);
  for (int i = first; i >= extra; i--) r = make_annotated_application(r, args[i]);
  return r;
}

namespace {

// The head of t is an atom that is no lazy head, no strict let and no
// lambda ("{" and the backslash alone).
inline bool has_strict_named_head(Node *t) {
  Node *h = spine_head(t);
  if (!is_atom(h)) return false;
  const uint8_t *text = atom_chars(h);
  if (lazy_table.lazy[text[0]]) return false;
  return !((text[0] == '{' || text[0] == '\\') && text[1] == 0);
}

// The atom K or H, exactly.
inline bool is_truth_atom(Node *t) {
  uint8_t c = atom_chars(t)[0];
  return (c == 'K' || c == 'H') && atom_chars(t)[1] == 0;
}

// The spine of t (consumed) with the atom d (kept) in place of its head;
// see enter_alias_spine.
Node *replace_spine_head(Machine &m, Node *t, Node *d, bool *call_ready) {
  Node *args[16];
  int n = 0;
  for (Node *p = t; is_app(p); p = app_fun(p)) {
    if (n == 16) return t; // a longer spine takes the plain steps
    args[n++] = app_arg(p); // args[0] is an, the last
  }
  for (int i = 0; i < n; i++) copy_value(args[i]);
  release_value(t);
  return enter_alias_spine(m, d, args, n, call_ready);
}

} // namespace

void evaluate(Value *out, Value term) {
  brem_assert(out != nullptr);
  brem_assert(term != nullptr);
  // Evaluations nest on the native stack (load, road, markers, finalisers,
  // shut): each needs room for one more nested step.
  guard_native_stack();
  // The definitions may have changed since the last evaluation.
  name_table_epoch++;
  Machine m;
  Node *t = term;
  for (;;) {
    if (__builtin_expect(interrupt_pending, 0) && interrupt_action) interrupt_action();
    machine_steps++;

    if (!t) {
      // A compiled body's activation goes on (language/plan).
      t = run_plan(m);
      continue;
    }

    if (node_is_normal_form(t)) {
      // A value returned to the nearest frame: (k' (x t)).
      if (m.frames.empty()) break;
      size_t n = m.frames.size();
      if (n >= 2 && is_atom(t) && m.frames[n - 1].kind == FRAME_FUNCTION &&
          m.frames[n - 2].kind == FRAME_FUNCTION && is_truth_atom(t) &&
          prelude_truths_intact()) {
        // K or H returned under the function frames (T y) and (T z): the
        // steps ((K y) z) -> y, and ((H y) z) -> (I z) -> z, at once.
        Frame y = m.frames[n - 1], z = m.frames[n - 2];
        m.frames.pop_back();
        m.frames.pop_back();
        bool truth = atom_chars(t)[0] == 'K';
        release_value(t);
        Frame &kept = truth ? y : z;
        if (kept.env) {
          // The branch is made now, going at once into its first steps.
          t = enter_body(m, kept.saved, kept.env->values, kept.env->bound);
          drop_frame(kept);
        } else {
          t = kept.saved;
        }
        drop_frame(truth ? z : y);
        continue;
      }
      Frame f = m.frames.back();
      m.frames.pop_back();
      if (f.kind == FRAME_PLAN) {
        // The value an activation waits for.
        t = resume_plan(m, f, t);
        continue;
      }
      settle_frame(f);
      if (f.kind == FRAME_ARGUMENT) {
        int fa = node_arity(f.saved);
        if (fa == 1 && !(node_is_zits_data(f.saved) && node_is_zits_data(t))) {
          // (f t) is saturated with values only: its step follows at once.
          // (A bracket text given a bracket text is their concatenation,
          // a value.)
          t = reduce_with_argument(m, f.saved, t);
          continue;
        }
        if (fa >= 2 && fa != ARITY_UNKNOWN && !m.frames.empty() &&
            m.frames.back().kind == FRAME_FUNCTION && (settle_frame(m.frames.back()), true) &&
            !node_is_normal_form(m.frames.back().saved) && has_strict_named_head(f.saved) &&
            t_is_reverse_application()) {
          // The value (f t) meets the function frame (T y), y no value:
          // ((f t) y) would be made only to push the argument frame of
          // (f t) and go on with y.
          Node *y = m.frames.back().saved;
          m.frames.pop_back();
          m.push(FRAME_ARGUMENT, make_annotated_application(f.saved, t), 0);
          t = y;
          continue;
        }
      }
      t = return_to_frame(f, t);
      continue;
    }

    int a = node_arity(t);
    if (a < 0) {
      // Over-applied (f x): evaluate f under the function frame (T x).
      // An operator standing for a builtin (+ for plus) is put in its
      // place first: the definition rule would answer it with that atom
      // and the frames would rebuild the same spine around it.
      Node *h = spine_head(t);
      if (is_atom(h)) {
        if (Node *d = alias_value(h)) {
          bool call_ready = false;
          t = replace_spine_head(m, t, d, &call_ready);
          if (call_ready) {
            t = reduce_application(m, t);
            continue;
          }
        }
      }
      while (node_arity(t) < 0) {
        m.push(FRAME_FUNCTION, copy_value(app_arg(t)), 0);
        Node *f = copy_value(app_fun(t));
        release_value(t);
        t = f;
      }
      continue;
    }

    if (a == 0) {
      if (has_lazy_head(t) || !node_has_redex(t)) {
        t = reduce_application(m, t);
        continue;
      }
      if (is_strict_let(t)) {
        // ((({ v) e) b): only e is evaluated before the let is reduced.
        Node *e = app_arg(app_fun(t));
        if (!node_is_normal_form(e)) {
          Node *g = app_fun(app_fun(t));
          m.push(FRAME_LET, copy_value(app_arg(t)), atom_chars(app_arg(g))[0]);
          copy_value(e);
          release_value(t);
          t = e;
        } else {
          t = reduce_application(m, t);
        }
        continue;
      }
      Node *f = app_fun(t);
      if (node_has_redex(f)) {
        m.push(FRAME_FUNCTION, copy_value(app_arg(t)), 0);
        copy_value(f);
        release_value(t);
        t = f;
      } else {
        m.push(FRAME_ARGUMENT, copy_value(f), 0);
        Node *x = copy_value(app_arg(t));
        release_value(t);
        t = x;
      }
      continue;
    }

    // Partially applied and not a value: t is an application.
    if (has_lazy_head(t)) {
      // Complete a lazy head from the function frames on top, if there are
      // a of them: each ((B k') (T y)) makes t := (t y).
      size_t n = m.frames.size();
      bool enough = n >= (size_t)a;
      for (int i = 0; enough && i < a; i++)
        if (!is_function_frame(m.frames[n - 1 - i])) enough = false;
      if (enough) {
        for (int i = 0; i < a; i++) {
          Frame f = m.frames.back();
          m.frames.pop_back();
          t = make_application(t, function_frame_argument(f));
        }
        t = reduce_application(m, t);
        continue;
      }
    }
    Node *f = app_fun(t);
    if (!node_is_normal_form(f)) {
      m.push(FRAME_FUNCTION, copy_value(app_arg(t)), 0);
      copy_value(f);
      release_value(t);
      t = f;
    } else {
      m.push(FRAME_ARGUMENT, copy_value(f), 0);
      Node *x = copy_value(app_arg(t));
      release_value(t);
      t = x;
    }
  }
  *out = t;
}
