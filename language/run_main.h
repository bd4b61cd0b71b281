// run_main.h - the run of main: checks the defined program, evaluates its
// main expression applied to the address of the argument vector's tail, and
// turns the result into the stored integer or a report; afterwards it
// clears every definition so that pending finalisers run exactly once.
#pragma once

#include "runtime/node.h"
#include "runtime/report.h"

// Phases of one run, as the interrupt handler needs to know them.
enum RunPhase : int {
  PHASE_DEFINING, // before and while checking: an interrupt just ends
  PHASE_RUNNING,  // checked: an interrupt evaluates shut
  PHASE_CLEARING, // clearing or after: an interrupt just ends
};
extern volatile int run_phase;

// Check-time evaluations of closed place markers under way. A pair that
// such an evaluation drops runs its finaliser, as in any evaluation, while
// the checker's own rewrites of the parsed text (before the run) run none.
extern int marker_evaluation_depth;

// Fills report: kind "check" when the run produced an integer (stored under
// the empty name), else the first error.
void run_program(ErrorReport &report, char **args);
// The value stored under the empty name, with one new reference.
Value fetch_main_result();
// Replaces every definition by a copy without pending finalisers (so each
// dying finaliser runs once, here), empties the intern table while the
// definitions still stand (running the finalisers of the pairs it held
// last), then erases every entry.
void clear_definitions();
// The todo finaliser of released ((todo X) Y) values; armed by run_program
// before the checks, it acts in marker evaluations and once the program is
// checked.
void install_todo_finaliser();
