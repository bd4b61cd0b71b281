// namelist.h - name lists: small sorted sets of names as language values,
// and the queries over terms that produce them.
//
// A NameList is a Value: the empty list is the atom "()"; a non-empty list
// is an application (x rest) whose function part x, an atom, is the first
// element and whose argument part is the rest. Elements stand in strictly
// ascending order of their texts (unsigned bytes over the common length, a
// proper prefix first), no text twice. Any atom ends a list.
//
// Every operation consumes its list and name arguments and returns a new
// reference (or a plain answer); unchanged tails are shared, not copied.
// None of them recurses natively per list element or per level of a term.
#pragma once

#include <cstdint>

#include "runtime/node.h"

using NameList = Value;

// The atom "()".
NameList make_empty_list();
// (x "()").
NameList singleton_list(Value x);

// The merged list; where both hold the same text, a's element stays.
NameList name_list_union(NameList a, NameList b);
// True when an element has the same text as name.
bool name_list_member(NameList list, Value name);
// The list without the element whose text equals name's. When the name
// sorts before every element (or the list is empty) the very same list
// comes back; otherwise the elements before its place are new nodes.
NameList name_list_remove(NameList list, Value name);
// The list with name inserted in order; when the text is there already the
// list's own element stays (the elements before it are new nodes).
NameList name_list_insert(NameList list, Value name);
// The number of argument steps from the list's node to an atom.
int64_t list_length(Value list);

// The binder names of term (x in every binder node ({ x) or (\ x), x an
// atom) that are not exactly one letter a to z, as new atoms; bracket-text
// binders such as "[+]" are listed as written.
NameList nonletter_binders(Value term);
// The binder names of term that are exactly one letter a to z.
NameList letter_binders(Value term);
// The global names (is_global_name, first byte neither "{" nor "\") that
// occur free in term: a lambda ((\ y) b) hides the normalised text of y in
// b; a strict let ((({ y) e) b) hides it in b but not in e. The elements
// are the term's own atoms, the first free occurrence of each text in
// prefix order. Every binder must be a definable name.
NameList unbound_names(Value term);
