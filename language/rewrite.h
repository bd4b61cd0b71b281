// rewrite.h - term tools for binder forms, place markers and finalisers.
//
// Term shapes (as the parser builds them):
//   lambda form     ((\ x) b)        head of head is the atom "\" exactly
//   strict let      ((({ x) e) b)    innermost head is the atom "{" exactly
//   pair binder     a strict let whose binder is (P Q), P and Q atoms
//   place marker    (m x)            m an atom whose first byte is '`'
//   finaliser       ((todo X) Y)     innermost head is the atom "todo"
//   place record    ((((U line) name) text) x)   made by wrap_places only
// A marker atom carries the source line it stands on in the aux field of
// its header (number_place_markers writes it).
//
// Ownership: terms and names passed by value are consumed; results hold one
// reference. Except for number_place_markers (which writes marker lines in
// place) and the annotations cached by substitute and wrap_places, the
// input is left unchanged. Nodes a rewrite does not change are shared with
// the input, except where a rewrite rebuilds every application node
// (rename_binder, expand_pair_binders, wrap_places).
//
// None of these walks recurses natively per level of a term: each keeps
// its own explicit stack, so chains of any depth are safe.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/map.h"
#include "runtime/node.h"

// 'u' for a lambda form, 'i' for a strict let, 'o' for anything else.
// binder_kind consumes the term; binder_kind_of only reads it.
char binder_kind_of(const Node *term);
char binder_kind(Value term);

// The term with value put for every free occurrence of the one-letter
// variable letter ('a'..'z'). value must be closed; nothing is renamed.
Value substitute(Value term, Value value, uint8_t letter);

// Several substitutions in one walk: values[i] (kept; closed, in normal
// form and so annotated) is put for every free occurrence of the letter
// 'a' + i, for each
// bit i of letters. The result is the one substitute gives when called
// once per letter, in any order: a node is rebuilt exactly when one of
// the letters occurs free in it, every other node is shared. The nodes it
// builds are annotated as they are made. term is kept.
Value substitute_letters(Node *term, Node *const values[26], uint32_t letters);

// The term with every binder and every atom whose text equals name renamed
// to the one-letter text letter, regardless of scope. name must be a global
// name; every binder met must be a definable name (it comes out normalised)
// or the one-character key of one, as an earlier renaming leaves it.
Value rename_binder(Value term, ByteString name, uint8_t letter);

// The term with every strict let whose binder is a pair (P Q) of definable
// names expanded into three lets: Q := e; P := Q K; Q := Q H.
Value expand_pair_binders(Value term);

// Gives each marker atom of term, in prefix order (function part first),
// the smallest line left in lines and removes that line. lines must hold
// a line for every marker met.
void number_place_markers(Value term, PlaceLineSet &lines);

// The term of the definition name with every place marker (m x) replaced
// by the value of x when x is closed and not a "U" atom, otherwise by the
// place record ((((U line) [name]) [shown x]) x). Evaluates on the machine.
// A marker in the body position after the leading lambdas whose value is a
// lambda form is stored as ((B I) value), so the definition keeps the arity
// its text gave it.
Value wrap_places(ByteString name, Value term);

// The value with every pending finaliser ((todo X) Y) replaced by the atom
// "Z"; unchanged subtrees are shared, an unchanged value is returned as is.
Value defuse_todo(Value value);
