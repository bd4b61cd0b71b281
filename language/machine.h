// machine.h - the abstract machine: reduces a closed term to normal form.
//
// The state is a term and a continuation of pending frames. The
// continuation lives on the heap (a growable stack owned by one evaluate
// call), never on the native stack, so evaluation depth is bounded only by
// memory. Nested evaluations (finalisers, load and road, place markers,
// the interrupt's shut) run a machine of their own to completion; each
// evaluation first checks the native stack left (runtime/stack_guard.h).
//
// Frames, as the step rules describe them:
//   function frame ((B k) (T y)): the function part is being evaluated; its
//     value v continues as ((T y) v), that is (v y) under the prelude's T;
//   argument frame ((B k) f): the argument is being evaluated; its value v
//     continues as (f v);
//   let frame ((B k) ((\ x) b)): a strict let's bound term is being
//     evaluated; its value continues as the beta redex, that is b with the
//     value put for x.
// A definition with a compiled body (language/plan) is entered as an
// activation of its plan, which runs between two steps of the loop; while
// it waits for a value it sits on the frames as a plan frame, standing for
// the argument and function frames the steps would hold there, and makes
// them whenever it may not go on.
#pragma once

#include <csignal>
#include <cstdint>

#include "runtime/node.h"

// Evaluates the closed term (consumed) and writes its normal form to *out.
// Ends the process as out of memory when the native stack has too little
// room left for another nested evaluation.
void evaluate(Value *out, Value term);

// Machine steps taken so far in this process (for the benchmarks).
extern uint64_t machine_steps;

// Set asynchronously by the interrupt signal; every machine loop acts on it
// between two steps.
extern volatile sig_atomic_t interrupt_pending;
// Acts on a pending interrupt; installed by the process entry. Never
// returns while an interrupt is pending.
using InterruptAction = void (*)();
extern InterruptAction interrupt_action;
