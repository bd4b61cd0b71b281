// reduce.h - the machine's internals shared by the step loop and the
// reduction rules: frames, header queries that keep their argument, and
// reduce_application.
#pragma once

#include <cstdint>
#include <vector>

#include "language/registry.h"
#include "runtime/annotate.h"
#include "runtime/map.h"
#include "runtime/node.h"

enum FrameKind : uint8_t { FRAME_FUNCTION, FRAME_ARGUMENT, FRAME_LET, FRAME_PLAN };

struct Activation; // language/plan
struct NameResolution; // language/resolve

// The arguments of a definition call kept for terms not made yet: one
// reference to each value of a letter in bound; shared by count.
struct SubstEnv {
  uint32_t refs;
  uint32_t bound;
  Node *values[26];
};

// One pending frame; `saved` holds one reference:
//   FRAME_FUNCTION: the argument y of ((B k) (T y)); while env is set, y is
//     not made yet: it is saved with env's values put in (substitute_letters),
//     made when the frame is first looked at (settle_frame);
//   FRAME_ARGUMENT: the function part f of ((B k) f), in normal form;
//   FRAME_LET: the body b of ((B k) ((\ x) b)), x the letter `letter`;
//   FRAME_PLAN: an activation of a compiled body waiting for a value, in
//     place of the frames of its context (language/plan): it goes on at
//     step pc with sp values on its stack, the value being that of the
//     context ctx; saved is null.
// A frame waits with env only while no atom reads "todo" (node.h): the
// values it holds can then run no finaliser, whenever they are released.
struct Frame {
  Node *saved;
  FrameKind kind;
  uint8_t letter;
  uint8_t sp;   // FRAME_PLAN
  uint16_t pc;  // FRAME_PLAN
  uint16_t ctx; // FRAME_PLAN
  union {
    SubstEnv *env;          // FRAME_FUNCTION, FRAME_ARGUMENT, FRAME_LET
    Activation *activation; // FRAME_PLAN
  };
};

void release_env(SubstEnv *env);
// Drops an activation with sp values on its stack (language/plan).
void release_activation(Activation *a, int sp);

// Makes the argument of a waiting function frame.
void settle_frame(Frame &f);

// Drops the frame's references.
inline void drop_frame(Frame &f) {
  if (f.kind == FRAME_PLAN) {
    release_activation(f.activation, f.sp);
    return;
  }
  release_value(f.saved);
  if (f.env) release_env(f.env);
}

struct Machine {
  std::vector<Frame> frames;
  // An activation to run next from step pending_pc with pending_sp values
  // on its stack (language/plan), the machine's term then being null.
  Activation *pending = nullptr;
  uint16_t pending_pc = 0;
  uint8_t pending_sp = 0;
  void push(FrameKind kind, Node *saved, uint8_t letter) {
    frames.push_back({saved, kind, letter, 0, 0, 0, {nullptr}});
  }
  void push_delayed(Node *saved, SubstEnv *env) {
    frames.push_back({saved, FRAME_FUNCTION, 0, 0, 0, 0, {env}});
  }
  void push_plan(Activation *a, uint16_t pc, uint16_t ctx, int sp) {
    Frame f{nullptr, FRAME_PLAN, 0, (uint8_t)sp, pc, ctx, {nullptr}};
    f.activation = a;
    frames.push_back(f);
  }
  // (I r): every pending frame is dropped.
  void drop_frames();
  ~Machine() {
    drop_frames();
    if (pending) release_activation(pending, pending_sp);
  }
};

// ---------------------------------------------------------- rules

// Rewrites the saturated closed application t (consumed) by the rule of its
// head; returns the next term. A stop drops every frame of m; a strict let
// whose bound term is no value pushes a let frame. A definition with a
// compiled body (language/plan) is entered as m's pending activation, and
// the answer is then null.
Node *reduce_application(Machine &m, Node *t);

// The step on (p v), p (consumed) a value of arity 1 and v (consumed) a
// value: what reduce_application gives for that saturated application,
// the application itself not made when p's head names a definition (null
// when it is entered as an activation).
Node *reduce_with_argument(Machine &m, Node *p, Node *v);

// The builtin rule on the saturated call node t (consumed) of the builtin
// b: the handler's result, or the stop it makes (every frame of m
// dropped) when that result is headed by ")" or "]".
Node *call_builtin(Machine &m, BuiltinRegistryEntry *b, Node *t);

// A builtin's result that stops the evaluation: an application headed by
// an atom beginning with ")" or "]".
inline bool is_stop_result(Node *r) {
  return is_app(r) && is_atom(app_fun(r)) &&
         (atom_chars(app_fun(r))[0] == ')' || atom_chars(app_fun(r))[0] == ']');
}

// What a head atom's name means now (language/resolve), also kept per atom
// node for the long names met again and again.
const NameResolution &resolve_head(Node *h);

// The definition rule for the definition of entry e, named by the atom
// head (kept), on the values args[0] (a1) .. args[n-1] (consumed): its
// body with them put in, as enter_body makes it; when the definition's
// binders do not match n, the call node is made and reduced.
Node *enter_definition(Machine &m, NameValueEntry *e, Node *head, Node *const *args, int n);

// Pushes the function frames (T a) of the terms args[0] (deepest) ..
// args[count-1] with the values put in for the letters of bound; a term
// the values change waits unmade while no atom reads "todo".
void push_function_frames(Machine &m, Node *const *args, int count, Node *const values[26],
                          uint32_t bound);

// The term a value v (consumed) continues with in frame f (its reference
// is consumed too).
Node *return_to_frame(const Frame &f, Node *v);

// ---------------------------------------------------------- fused steps

// The value d that the atom head h stands for when the definition rule
// would answer a saturated h with d at once and nothing else: h is no
// builtin and names a parameterless definition outside the NoMemoSet whose
// value is an atom in normal form (the prelude's operators, such as "+"
// standing for plus). Null otherwise. d stays owned by the table.
Node *alias_value(Node *h);

// The over-applied spine (((h a1) a2) ... an) whose head h stands for the
// atom d (alias_value), given as d (kept) and its arguments (args[0] is an,
// each a reference that is consumed), taken as far as the steps would take
// it with d in h's place: the arguments beyond d's arity go into the
// function frames (T an), ... that the spine pushes, topmost first. When
// d is a strict head and the rest saturates it, the steps go on to its
// first argument that is no value, ai: function frames for a(i+1) .. and
// an argument frame for (d a1 .. a(i-1)), and ai is the next term; with no
// such argument the saturated call is, and *call_ready (when given) is
// set. Otherwise the rest is the next term. Built nodes are annotated.
Node *enter_alias_spine(Machine &m, Node *d, Node *const *args, int n, bool *call_ready);

// The body (kept) of a definition with values put in for the letters of
// bound, as the next term of the machine: a body that the steps would at
// once take apart (an over-applied operator standing for a builtin, a
// saturated strict call) goes into those steps without its spine being
// made. May push frames onto m.
Node *enter_body(Machine &m, Node *body, Node *const values[26], uint32_t bound);

// One of the lazy heads & A B C D E F H I J K L N Q R T U V X Z |.
bool is_lazy_head_byte(uint8_t c);

// True while T has the prelude's meaning: ((T y) v) is (v y).
bool t_is_reverse_application();

// True while K, H, I and T have the prelude's meanings: K takes two
// arguments and gives the first, H one and gives the atom I, I one and
// gives it, T turns ((T y) v) into (v y). Answered once per epoch.
bool prelude_truths_intact();
