// load.h - the run-time compilers load and road: program text supplied by
// a running program is checked like the program file, its new definitions
// are added to the DefinitionTable and its main expression is evaluated.
// They run the checker's steps (language/check.h) over the text's own
// definitions, so their handlers live with the language, not with the
// other primitives.
//
// The text has the program-file format: a main expression, then pieces
// introduced by top-level commas; "NAME\body" and "NAME()\body" pieces
// define names, every other piece is passed over. A name may be defined
// once per process: a name already in the DefinitionTable (builtins,
// prelude, the program, earlier calls) is refused. Definitions that
// depend on undefined names are dropped unless the main expression needs
// them, in which case the call fails.
//
// Both answer the value of the new main expression, whatever it is. On a
// failure load answers Z; road answers the error value of its report
// (make_error_value), which stops the machine, and the run driver shows
// the report. A real, numb or void argument, the address 0 and an address
// that cannot be read answer Z from both, without a report.
//
// State: a call that fails leaves no definition and no NoMemoSet entry
// behind; one that succeeds leaves its definitions in the DefinitionTable,
// its NAME() names in the NoMemoSet and the normal-form parts of its terms
// in the InternTable.
#pragma once

#include "runtime/byte_string.h"
#include "runtime/node.h"
#include "runtime/report.h"

// Compiles source (consumed) and evaluates its main expression: the value
// with one reference, or null on a failure, whose fields report (a fresh
// "check" report on entry) receives. With road set its way field holds the
// abbreviated source as well; with road clear the way stays empty and the
// reachability walk is skipped (load's handler drops the report).
Value compile_run_time_text(ByteString source, bool road, ErrorReport &report);

// The source text of a load or road argument (kept): a post's bytes, a
// zits' inner bytes, the C string at a hint's address, the empty text for
// a cray. False for every other kind and for an address that cannot be
// read.
bool run_time_source(const Value &arg, ByteString *source);

Value *prim_load(Value *out, Value call);
Value *prim_road(Value *out, Value call);
