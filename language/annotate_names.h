// annotate_names.h - what the annotation of nodes needs of names: the arity
// a global name takes from the leading lambdas of its definition in the
// DefinitionTable (runtime/annotate.h, name_atom_arity).
#pragma once

#include <cstdint>

// The answer of name_atom_arity for the text (t, len), len >= 1: the
// number of leading lambdas ((\ w) B) of the definition of a defined
// global name, at most ARITY_UNKNOWN; NAME_UNDEFINED for a global name
// without definition; 1 for any other text.
int definition_arity_of_name(const uint8_t *t, int64_t len);

// Points name_atom_arity at definition_arity_of_name; the definition table
// does this when it is made, before any name can have a definition.
void install_name_annotation();
