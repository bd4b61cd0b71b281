// prelude.h - the prelude: the combinators A to Z and one definition under
// each operator character, defined before every program.
//
// The text is a comma followed by 52 pieces "NAME\binders\body" separated
// by commas (563 bytes). It is trusted: no validation, no name checks, no
// place markers and nothing for the NoMemoSet. The PreludeSnapshot is the
// DefinitionTable as it stands right after the prelude is defined (keys
// shared, values retained), before builtin placeholders and the program.
#pragma once

#include "runtime/byte_string.h"

// The prelude text, a new byte string.
ByteString prelude_text();

// Empties the global tables, has the builtin registry filled again,
// defines the prelude and takes the PreludeSnapshot.
void load_prelude();

// Replaces the PreludeSnapshot by a copy of the whole DefinitionTable.
void take_prelude_snapshot();
