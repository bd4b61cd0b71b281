// intern_definitions.h - the start-up interning of every definition.
#pragma once

// Shares equal subterms of all definitions of the DefinitionTable and
// leaves in the InternTable exactly their distinct subterms in normal form:
// the outcome of interning every definition into the emptied table and
// then erasing every entry that is not in normal form. Whatever the table
// held before is dropped.
void intern_definitions();
