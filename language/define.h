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

#include "language/parse.h"
#include "runtime/byte_string.h"
#include "runtime/map.h"
#include "runtime/node.h"
#include "runtime/report.h"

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

// Whether a definition may not bear key (the normalised name of a piece
// that introduces it): true after filling the kind, say, vip and tip of
// report. text is the normalised program text and comma the position of
// the piece's comma in it.
using NameRefusal = bool (*)(ErrorReport &report, const ByteString &key,
                             const ByteString &text, int64_t comma);

// The pieces of a normalised program text (kept): the main expression,
// the text before the first top-level comma, under the empty name of
// definitions, and each definition piece after a comma, in text order,
// under its key; a NAME() piece as (I body) with its key put into no_memo,
// a plain one as its body with its key taken out. Pieces of any other
// shape and names that are not definable are passed over without a
// report; a later piece replaces an earlier one of the same key. The
// markers of each parsed piece take their lines from lines, which holds
// one line for every marker of the text (record_place_lines). With atoms,
// pieces without markers share their atoms through it
// (parse_expression_sharing_atoms). The first key that refuse refuses ends
// the reading: false, report filled, the pieces before it kept. Both
// define_program and the run-time compilers read their texts with it.
bool define_pieces(const ByteString &text, PlaceLineSet &lines,
                   NameValueMap &definitions, NameSet &no_memo,
                   SharedAtoms *atoms, NameRefusal refuse, ErrorReport &report);

// Takes a parsed piece (consumed) apart when it is a definition
// ((\ X) body): X an atom (the plain form; *name is its text) or (N "}")
// with N an atom (the NAME() form; *name is N's text, *no_memo set).
// Returns false, with nothing written, for any other shape; otherwise
// *name and *body each hold one reference.
bool split_definition_piece(Value piece, ByteString *name, Value *body,
                            bool *no_memo);
