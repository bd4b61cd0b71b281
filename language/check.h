// check.h - the program checker: the steps that stand between parsing and
// evaluation, and compile_program, their start-up driver.
//
// Each step works on a map of definitions (name -> term; the empty name
// holds the main expression) and visits it in ascending key order, so the
// main expression comes first and the first failing definition in that
// order is the one reported. Two drivers run the steps, in this order:
//   compile_program (here)   over the DefinitionTable itself, once, after
//                            define_program and before the program runs;
//   compile_run_time_text    over the definitions of a text that load or
//   (language/load.h)        road compile while the program runs, in a map
//                            of their own; a name the DefinitionTable
//                            holds counts as defined.
// Both read their pieces with define_pieces (language/define.h).
//   pairs      every strict let with a pair binder (P Q) is expanded
//   funky      every binder must be a definable name           ("funky")
//   alive      every name reachable from the main expression
//              must be defined (at run time: road only)         ("alive")
//   dependents the definitions that depend on undefined names, which each
//              driver disposes of in its own way
//   place      at most 26 binder names per definition; every binder that
//              is not one letter is renamed to a free letter    ("place")
//   arity      at most ten leading lambdas                      ("arity")
//   local      no unbound one-letter variable                   ("local")
//   markers    closed marked expressions are evaluated now, the others
//              become place records
// compile_program adds steps of its own: "_" := the structure layout table
// first; after "dependents" the taint cleanup (each is erased, a prelude
// name gets its prelude version back; the PreludeSnapshot is emptied);
// after the markers, interning (equal subterms of all definitions are
// shared; the InternTable keeps only values in normal form) and
// annotation. The run-time driver's own steps are in load.cpp. The local
// check runs before the markers are evaluated, so check-time evaluation
// only ever meets closed terms. Nothing is rolled back after a failure:
// the steps already run keep their effects.
//
// A failing step fills the kind, say, vip and tip of its report and
// answers false. No step recurses natively per level of a term.
#pragma once

#include <cstdint>

#include "runtime/map.h"
#include "runtime/node.h"
#include "runtime/report.h"

// Checks and rewrites every definition of the DefinitionTable. report (its
// previous fields released) receives a "check" report on success, else the
// report of the first failed check: "funky", "alive", "place", "arity" or
// "local".
void compile_program(ErrorReport &report);

// ------------------------------------------------------------ the steps

// Every term of defs with a strict let has its pair binders expanded.
void expand_all_pair_binders(NameValueMap &defs);

// Fails "funky" at the first definition with a binder that is not a
// definable name (find_funky_key).
bool check_funky_keys(const NameValueMap &defs, ErrorReport &report);

// Visits the names reachable from the main expression of defs, smallest
// pending name first, following the definitions of defs; a name that
// known (when given) holds counts as defined and is not followed. The
// first name X defined in neither fails "alive", its say "Alive function
// " R undefined X ".": R the definition that last mentioned X ("TOP" for
// the main expression), undefined the driver's words between the two.
bool check_alive(const NameValueMap &defs, const NameValueMap *known,
                 const char *undefined, ErrorReport &report);

// The definitions of defs (as new keys; the caller frees the set) that
// mention a name defined neither in defs nor in known (when given),
// directly or through the definitions of defs they mention. A builtin
// placeholder is never among them: it mentions only Z, which always comes
// back, and dropping it would leave the names that stand for builtins
// undefined.
NameSet dependents_of_undefined(const NameValueMap &defs,
                                const NameValueMap *known);

// Renames every binder that is not one letter to the first letter its
// definition does not bind yet; more than 26 binder names fail "place".
bool rename_binders(NameValueMap &defs, ErrorReport &report);

// More than ten leading lambdas fail "arity".
bool check_arity(const NameValueMap &defs, ErrorReport &report);

// A definition whose free-variable set (free_set of its term, bit i for
// the letter 'a' + i) is not empty fails "local" for its lowest letter;
// shorten makes the vip of a definition's name.
bool check_locals(const NameValueMap &defs, uint32_t (*free_set)(Node *term),
                  ByteString (*shorten)(ByteString name), ErrorReport &report);

// Replaces each definition of defs, in key order, by wrap_places of its
// name and term (a term without markers stays as it is). When defs is not
// the DefinitionTable, every definition but the main expression is
// installed there already: the table's term is wrapped (an earlier marker
// may have kept a value there), unless it is a black hole that a stopped
// evaluation left behind, and the result goes to both. Marker evaluation
// may change the DefinitionTable, so the walk goes from key to the next key
// of defs as it stands then.
void wrap_all_places(NameValueMap &defs);

// ------------------------------------------------------------ helpers

// The first binder form of term (consumed) whose binder is not a definable
// name (an application binder counts as the empty text), as a new
// reference; the empty atom when there is none. Visiting order: in (f x)
// with f an atom only x is searched; a lambda form ((\ y) b) is the
// offender itself or b is searched; a strict let ((({ y) e) b) is the
// offender itself or e, then b are searched; in ((g y) x) with g any other
// atom y, then x; in any other ((h y) x) first (h y), then x.
Value find_funky_key(Value term);

// Fills the kind, say, vip and tip of report (every text consumed).
void set_failure(ErrorReport &report, const char *kind, ByteString say,
                 ByteString vip, ByteString tip);

// The texts a to e joined as one new text (every operand consumed).
ByteString join_texts(ByteString a, ByteString b, ByteString c = nullptr,
                      ByteString d = nullptr, ByteString e = nullptr);
