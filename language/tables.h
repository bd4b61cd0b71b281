// tables.h - the global tables of one run.
//
// DefinitionTable: definition name -> term; the empty name holds the main
// expression (and, after a run, its result); "_" holds the structure layout
// table. NoMemoSet: parameterless definitions written NAME(), evaluated anew
// at every use. PreludeSnapshot: the DefinitionTable as it stood right
// after the prelude was defined. Each table is created on first use.
#pragma once

#include "runtime/map.h"

NameValueMap &definition_table();
NameSet &no_memo_set();
NameValueMap &prelude_snapshot();
