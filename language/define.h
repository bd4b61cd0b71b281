// define.h - program definition: from a validated program text to entries
// of the global tables (language/tables.h).
//
// After define_program the DefinitionTable holds the prelude (unless the
// program replaced an entry), a placeholder for every builtin (n nested
// lambdas binding "a", "b", ... around the atom Z, n the builtin's arity),
// the main expression under the empty name and one entry per accepted
// definition piece "NAME\body" (stored as body) or "NAME()\body" (stored as
// (I body), its key in the NoMemoSet). Pieces of any other shape, and names
// that are not definable, are passed over without a report.
//
// Every backquote outside bracket texts of the raw text is a place marker;
// its line (counted from 1) goes to the marker atoms in parse order.
#pragma once

#include <cstdint>

#include "runtime/map.h"
#include "runtime/node.h"
#include "runtime/report.h"
#include "runtime/s.h"

// Empties the DefinitionTable, the NoMemoSet, the BuiltinRegistry and the
// PreludeSnapshot, releasing every key and value.
void reset_global_tables();

// Defines the raw program text (consumed). On return report holds a fresh
// "check" report or the first error ("match", "comma", "lower", "built");
// definitions made before an error stay in the tables.
// Bytes of the program text the last define_program call read: the
// checker sizes its tables by it (a parsed text has about one application
// per byte).
extern int64_t defined_program_bytes;

void define_program(ErrorReport &report, ByteString text);

// The placeholder of a builtin of the given arity: ((\ a) ((\ b) ... Z)),
// or the atom Z for arity 0.
Value make_builtin_placeholder(int arity);

// Stores the placeholder of every builtin under its name, in name order.
void enter_builtin_placeholders();

// Adds to lines the line (from 1) of every backquote of the raw text that
// lies outside square brackets.
void record_place_lines(const ByteString &text, PlaceLineSet &lines);

// Takes a parsed piece (consumed) apart when it is a definition
// ((\ X) body): X an atom (the plain form; *name is its text) or (N "}")
// with N an atom (the NAME() form; *name is N's text, *no_memo set).
// Returns false, with nothing written, for any other shape; otherwise
// *name and *body each hold one reference.
bool split_definition_piece(Value piece, ByteString *name, Value *body,
                            bool *no_memo);
