// zits.h - bracket texts ("zits"): flat atoms and lazy concatenations.
//
// A bracket text is zits data (annotate.h): an atom whose text is "[",
// the inner bytes and "]", or a concatenation node (z1 z2) of two zits
// data, which stands for z1 with z2 appended as one further, last element.
// The flattened text T(v): an atom's own text; for (z1 z2) the text of z1
// without its final byte, then the text of z2 - or the one character whose
// CharNameTable name it is - then "]".
//
// Elements of an atom's inner text (the bytes between its first and its
// final byte), read from the end: a final ']' ends the group that begins at
// its matching '['; any other final byte is a character, which stands for
// its name. Byte-level writes can make texts whose brackets do not balance:
// a bracket with no partner inside the inner text is an element of its own
// that reads as "[]", and an atom without inner bytes ("[]", and the
// degenerate "[" or "[x") is empty. Every walk stays inside the atom's own
// length; NUL bytes are ordinary bytes.
//
// Lengths: an atom below 2^26 bytes caches its length in aux; a longer one
// has its exact length recorded in a side table when it is made (node.cpp
// calls record_long_zits_length), so a NUL byte inside never shortens it.
// A concatenation caches its length in aux when it is known and below 2^26;
// otherwise it is computed here. A concatenation whose text address is
// handed out keeps one flattened copy in the same side table, dropped when
// the node is destroyed (node.cpp calls drop_zits_side_entry).
//
// No operation recurses natively per level: flattening, lengths, the tree
// conversions, the name mapping and the comparisons use explicit stacks,
// so texts and lists of any depth or length convert and compare.
//
// Ownership: a Value passed by value is consumed, const Value& and Node *
// are kept; results carry one reference (or are new ByteStrings). Every
// operation taking a zits value asserts that it is zits data.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/charnames.h"
#include "runtime/node.h"

// ------------------------------------------------------------ making

// The atom "[" + bytes + "]"; the bytes are not looked at.
Value make_zits(ByteString bytes);
Value make_zits_from(const void *p, int64_t n);

// One atom holding T(v): an atom comes back itself, a concatenation is
// flattened into a new atom.
Value zits_flatten(Value v);

// ------------------------------------------------------------ reading

// The inner bytes of T(v), without its first and final byte.
ByteString zits_bytes(Value v);
// The byte length of T(v), brackets included.
int64_t zits_length(Value v);
int64_t zits_length_of(Node *v);
// True for an atom without inner bytes; a concatenation is never empty.
bool zits_is_empty(Value v);
bool zits_is_empty_of(Node *v);
// v without its last element: a node's function part, or the atom of
// zits_drop_last of an atom's text. v must not be empty.
Value zits_first(Value v);
// The last element of v: a node's argument part, or the atom of zits_last
// of an atom's text. v must not be empty.
Value zits_rest(Value v);

// The address of T(v), a text beginning with '[' and ending with a NUL
// after its final byte. For an atom it is the atom's own text; for a
// concatenation a flattened copy made on first use and kept with the node,
// so the address stays valid while v lives.
const uint8_t *zits_text_address(const Value &v);

// ------------------------------------------------------------ order

// <0, 0, >0 as zits_bytes(a) orders against zits_bytes(b): unsigned bytes,
// a proper prefix first.
int zits_compare(Node *a, Node *b);
bool zits_less(Value a, Value b);
bool zits_greater_equal(Value a, Value b);

// ------------------------------------------------------------ J/K trees

// The J/K tree of v: K when empty, else ((J F) R) with F the tree of
// zits_first(v) and R that of zits_rest(v). Atoms J and K are new.
Value zits_to_list(Value v);
// The zits atom of a J/K tree (K gives "[]", ((J a) b) the text of a with
// that of b appended as one element), or a new atom Z for any other shape.
Value list_to_zits(Value tree);
// v rebuilt as concatenation nodes down to the texts whose last element is
// a character (or a group that is a character's name), which stay one
// atom; "[]" for an empty v. It flattens to T(v).
Value zits_map_names(Value v);

// ------------------------------------------------------------ texts

// The text helpers keep their operands. s is a bracket text; e an element.
// s with e appended as its last element (e as its character when e is a
// character's name).
ByteString zits_append(const ByteString &s, const ByteString &e);
// s without its last element; s must have inner bytes.
ByteString zits_drop_last(const ByteString &s);
// The last element of s as a bracket text (a character as its name, an
// unpartnered bracket as "[]"); s must have inner bytes.
ByteString zits_last(const ByteString &s);
// Where the last element of s begins; s must have inner bytes.
int64_t zits_last_start(const ByteString &s);

// ------------------------------------------------------------ the machine

// The next term when the bracket text h is applied to x (both consumed):
//   ([] x)  -> ((x (X J)) K)
//   (h G..) -> ((V zits_first(h)) zits_rest(h))
//   (h x)   -> ((x (X J)) zits_to_list(h))
Value reduce_zits_head(Value h, Value x);
