// plan.h - compiled definition bodies: the body of a definition with
// parameters, analysed once into a plan of steps that does what the
// machine does on the body with the arguments put in, without putting them
// in: the spines the machine would take apart again, the call nodes of the
// builtins it knows on machine words and the branches it drops are never
// made.
//
// What a plan takes in hand (the rest of the body stays a template that is
// substituted and given to the machine as it stands):
//   - a parameter: its value, held in a slot of the activation;
//   - a closed subterm: shared as it stands;
//   - a saturated call (h a1 .. ak) whose head h is a builtin, a definition
//     with parameters, or an operator standing for one of them ("+" for
//     plus): its arguments leftmost first, each to a value, then the call;
//     plus, dash, mult, over and cent on two small integers are computed
//     on machine words (primitives/word_ops);
//   - such a call given more arguments than it takes, (h a1 .. ak x y ...):
//     the call, then its value applied to the rest through the function
//     frames the machine makes; a builtin's K or H given two more arguments
//     selects its branch at once (less, gteq, same and diff on two small
//     integers decide without making the truth atom).
// Steps go leftmost first as the machine's do, so builtins run, and
// definitions are entered, in the same order with the same arguments.
//
// An activation is one entry of a plan: the argument values in the slots
// of the letters, then a stack of the values of arguments computed so far.
// A value is moved out of its slot at its last use on the way through the
// body (so a builtin sees it as unshared when the machine's term would
// hold it no more) and released where a branch drops its last use.
// Waiting for the machine (a definition entered, a template evaluated), an
// activation sits on the machine's frames as a plan frame, which stands
// where the machine would have an argument frame (h v1 .. vi) over the
// function frames of the arguments still to come; it knows that context
// (PlanContext) and can make those frames instead at any time.
//
// A plan is used only while
//   - no atom reads "todo" (runtime/node.h): every value it holds was made
//     then, so none can run a finaliser, and the order in which a plan
//     releases them is not seen;
//   - T has the prelude's meaning (the function frames a plan leaves out
//     would give (v y));
//   - the names it resolved still mean what they meant: its epoch of the
//     tables is current and the operators it read through still stand for
//     the same atoms. The tables change only inside builtins (load, road),
//     so this is looked at again only after a builtin has been called.
// Otherwise a waiting activation makes its context's frames and the
// machine goes on with them (the same state the machine would be in), and
// no new activation starts.
#pragma once

#include <cstdint>

#include "language/reduce.h"
#include "runtime/map.h"

struct Plan;

// An entry of a plan. The slots follow the record: the values of the
// letters (null once released), then the stack. Where it goes on and how
// many values its stack holds are kept by its plan frame while it waits,
// and by the machine while it is pending.
struct Activation {
  Plan *plan; // holds one reference
};

inline Node **activation_slots(Activation *a) { return (Node **)(a + 1); }

// The plan of the definition d, the value of the entry e, when it has one
// and may be used now (see above); null otherwise. d is kept by the table.
Plan *plan_of_definition(NameValueEntry *e, Node *d);

// The number of parameters of the plan.
int plan_parameters(const Plan *p);

// Starts an activation of p on the argument values args[0] (a1) ..
// args[n-1] (kept), n the plan's parameters, as m's pending work.
void start_plan(Machine &m, Plan *p, Node *const *args, int n);

// Runs m's pending activation up to the machine's next term (returned) or
// up to another activation made pending (null returned).
Node *run_plan(Machine &m);

// The value v (consumed) comes back to the plan frame f (its reference
// consumed): its activation goes on as m's pending work (null returned),
// or, when a plan may not be used now, the frames of its context are made
// and v is returned to them.
Node *resume_plan(Machine &m, const Frame &f, Node *v);

// Every builtin handler the machine calls counts here (language/reduce):
// the tables change only inside a handler.
extern uint64_t builtin_calls;
