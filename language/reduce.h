// reduce.h - the machine's internals shared by the step loop and the
// reduction rules: frames, header queries that keep their argument, and
// reduce_application.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/annotate.h"
#include "runtime/node.h"

enum FrameKind : uint8_t { FRAME_FUNCTION, FRAME_ARGUMENT, FRAME_LET };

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
//   FRAME_LET: the body b of ((B k) ((\ x) b)), x the letter `letter`.
// A frame waits with env only while no atom reads "todo" (node.h): the
// values it holds can then run no finaliser, whenever they are released.
struct Frame {
  Node *saved;
  FrameKind kind;
  uint8_t letter;
  SubstEnv *env;
};

void release_env(SubstEnv *env);

// Makes the argument of a waiting function frame.
void settle_frame(Frame &f);

// Drops the frame's references.
inline void drop_frame(Frame &f) {
  release_value(f.saved);
  if (f.env) release_env(f.env);
}

struct Machine {
  std::vector<Frame> frames;
  void push(FrameKind kind, Node *saved, uint8_t letter) {
    frames.push_back({saved, kind, letter, nullptr});
  }
  // (I r): every pending frame is dropped.
  void drop_frames();
  ~Machine() { drop_frames(); }
};

// ---------------------------------------------------------- rules

// Rewrites the saturated closed application t (consumed) by the rule of its
// head; returns the next term. A stop drops every frame of m; a strict let
// whose bound term is no value pushes a let frame.
Node *reduce_application(Machine &m, Node *t);

// The step on (p v), p (consumed) a value of arity 1 and v (consumed) a
// value: what reduce_application gives for that saturated application,
// the application itself not made when p's head names a definition.
Node *reduce_with_argument(Machine &m, Node *p, Node *v);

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
