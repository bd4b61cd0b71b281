// annotate.h - node annotation: arity, redex flag, free-variable set and
// the bracket-text mark, computed once per node and cached in its header.
//
// Header use (see node.h): tag bits 0..5 hold arity + 52 (-51..11; 11 is
// "unknown": local variables and definitions of 11 or more binders), bit 6
// the redex flag (a reducible term sits in an argument position inside the
// node). A tag whose low seven bits are exactly 0x40 marks zits data: a
// bracket-text atom (0xC0) or a concatenation of two zits data (0x40);
// such nodes answer arity 1 and no redex, and a concatenation's aux holds
// its flattened length (0 when unknown). Every other node's aux holds its
// free-variable set, bit i for the letter 'a' + i, except atoms beginning
// with a digit, '[' or a newline (a length or slot count) and the place
// marker "`" (its source line). The free set read off any of those is 0:
// a place marker reads as closed.
//
// A node is annotated once its tag's low seven bits are non-zero; the
// annotation never changes afterwards. Annotation walks a term with an
// explicit stack (function parts before argument parts, children before
// parents), so terms of any depth annotate without native recursion. A
// global name takes its arity from the leading lambdas of its definition,
// which the language layer tells through name_atom_arity; an undefined
// global name other than one lower-case letter is an internal failure,
// which the checker rules out.
//
// The Value forms consume their operand; the node_* forms keep it.
#pragma once

#include <cstdint>

#include "runtime/node.h"

// ------------------------------------------------------------ kept forms

inline bool node_is_annotated(const Node *n) {
  return (node_tag(n) & 0x7F) != 0;
}

// Annotates n and every unannotated node below it.
void annotate_in_place(Node *n);

inline void ensure_annotated(Node *n) {
  if (__builtin_expect(!node_is_annotated(n), 0)) annotate_in_place(n);
}

// Annotates the application n whose parts are both annotated already:
// the same header the first query would give it.
void annotate_from_parts(Node *n);

// (f x), both consumed and both annotated already, annotated at once.
inline Value make_annotated_application(Value f, Value x) {
  Value n = make_application(f, x);
  annotate_from_parts(n);
  return n;
}

inline bool node_is_zits_data(Node *n) {
  ensure_annotated(n);
  return (node_tag(n) & 0x7F) == TAG_ZITS;
}

inline int node_arity(Node *n) {
  ensure_annotated(n);
  uint8_t tag = node_tag(n);
  if ((tag & 0x7F) == TAG_ZITS) return 1;
  return (int)(tag & TAG_ARITY) - ARITY_BIAS;
}

inline bool node_has_redex(Node *n) {
  ensure_annotated(n);
  uint8_t tag = node_tag(n);
  return (tag & 0x7F) != TAG_ZITS && (tag & TAG_REDEX);
}

inline bool node_is_normal_form(Node *n) {
  ensure_annotated(n);
  uint8_t tag = node_tag(n);
  if ((tag & 0x7F) == TAG_ZITS) return true;
  return !(tag & TAG_REDEX) && (int)(tag & TAG_ARITY) - ARITY_BIAS >= 1;
}

// The free-set reading of a node as its header stands: 0 for zits data,
// number, bracket-text, array and place-marker atoms, else the aux field.
inline uint32_t free_set_reading(const Node *n) {
  if (is_atom(n)) {
    uint8_t c = atom_chars(n)[0];
    if ((c >= '0' && c <= '9') || c == '[' || c == '\n' || c == '`') return 0;
    return node_aux(n);
  }
  if ((node_tag(n) & 0x7F) == TAG_ZITS) return 0;
  return node_aux(n);
}

inline uint32_t node_free_variables(Node *n) {
  ensure_annotated(n);
  return free_set_reading(n);
}

// ------------------------------------------------------------ queries

// v and every node below it are annotated.
void annotate_node(Value v);
int arity_of(Value v);
bool has_redex(Value v);
bool is_zits_data(Value v);
// No redex flag, and zits data or an arity of at least 1.
bool is_normal_form(Value v);
uint32_t free_variables(Value v);
bool is_closed(Value v);
void require_closed(Value v);
bool is_zits(Value v);
void require_zits(Value v);
// An atom (not annotated by the test), or zits data.
bool is_atom_or_zits(Value v);

// ------------------------------------------------------------ names

constexpr int NAME_UNDEFINED = -1;

// The arity an atom takes whose text (t, len), len >= 1, may be a name (a
// lower name up to its first NUL, or one byte): the arity its definition
// gives a defined global name (at most ARITY_UNKNOWN), 1 for a text that
// is no global name, NAME_UNDEFINED for a global name without definition.
// The language layer sets it when it makes its definition table; while it
// is null no name has a definition, and a one-letter lower name reads as a
// local variable and every other text as data.
extern int (*name_atom_arity)(const uint8_t *t, int64_t len);

// ------------------------------------------------------------ spine heads

// True when the atom at the end of v's function parts (stopping early at
// zits data) begins with one of the lazy heads "&ABCDEFHIJKLNQRTUVXZ|".
bool spine_head_is_combinator(Value v);
