// check.h - the program checker: the passes between program definition and
// evaluation.
//
// compile_program works on the global tables only. Every pass that visits
// all definitions takes them in ascending key order of the DefinitionTable
// as it stands at that moment, so the main expression (the empty key) comes
// first and the first failing definition in that order is the one
// reported. The passes, in order:
//   layout     "_" := the structure layout table
//   pairs      every strict let with a pair binder (P Q) is expanded
//   funky      every binder must be a definable name           ("funky")
//   alive      every name reachable from the main expression
//              must be defined                                  ("alive")
//   taint      unreached definitions that depend on undefined names are
//              erased (a prelude name gets its prelude version back; a
//              builtin placeholder is never erased); the PreludeSnapshot
//              is emptied
//   place      at most 26 binder names per definition; every binder that
//              is not one letter is renamed to a free letter    ("place")
//   arity      at most ten leading lambdas                      ("arity")
//   local      no unbound one-letter variable                   ("local")
//   markers    closed marked expressions are evaluated now, the others
//              become place records
//   intern     equal subterms of all definitions are shared; the
//              InternTable keeps only values in normal form
//   annotate   every definition is annotated
// The local check runs before the markers are evaluated, so check-time
// evaluation only ever meets closed terms. Nothing is rolled back after a
// failure: the passes already run keep their effects.
//
// No pass recurses natively per level of a term.
#pragma once

#include "runtime/node.h"
#include "runtime/report.h"

// Checks and rewrites every definition of the DefinitionTable. report (its
// previous fields released) receives a "check" report on success, else the
// report of the first failed check: "funky", "alive", "place", "arity" or
// "local".
void compile_program(ErrorReport &report);

// The first binder form of term (consumed) whose binder is not a definable
// name (an application binder counts as the empty text), as a new
// reference; the empty atom when there is none. Visiting order: in (f x)
// with f an atom only x is searched; a lambda form ((\ y) b) is the
// offender itself or b is searched; a strict let ((({ y) e) b) is the
// offender itself or e, then b are searched; in ((g y) x) with g any other
// atom y, then x; in any other ((h y) x) first (h y), then x.
Value find_funky_key(Value term);
