// intern.h - the structural order of values and the intern table.
//
// Structural order (compare_values): every atom sorts before every
// application; two atoms compare their text bytes as unsigned numbers over
// the shorter length, a proper prefix first; two applications compare their
// function parts and, when those are equal, their argument parts. Distinct
// nodes of the same shape with equal atoms at every leaf are equal. Values
// are compared without being evaluated or annotated.
//
// InternTable: a set of values under that order's equality, no two equal,
// each element owning one reference. It holds every interned value together
// with all its parts, each once, so equal sub-terms share one node. Erasing
// an element never moves another. The table is created on first use and
// emptied by destroy_intern_table, smallest element first whenever a
// release might run a finaliser; that also runs once at process exit
// (after the tables created later are gone), with finalisers switched off.
//
// None of these walks recurses natively per level of a term.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/node.h"

// Codes of compare_values.
constexpr uint8_t ORDER_BEFORE = 1;   // first value sorts before the second
constexpr uint8_t ORDER_AFTER = 0xFF; // -1 as a signed byte
constexpr uint8_t ORDER_EQUAL = 0;

// <0, 0, >0: the structural order of two nodes, which are kept.
int compare_nodes(const Node *a, const Node *b);
// <0, 0, >0: the text order of two atoms (an application reads as the
// empty text), which are kept.
int compare_atom_texts(const Node *a, const Node *b);

// ORDER_BEFORE, ORDER_AFTER or ORDER_EQUAL; both values are consumed.
uint8_t compare_values(Value a, Value b);

// True when a sorts before b; both kept. The table's ordering predicate.
bool intern_less(const Value &a, const Value &b);

// InternTable: the set behind intern_value. Elements live in numbered
// slots that never move (an iterator is a slot number), each with the
// structural hash of its value. Two open-addressing indexes over the slots
// answer the two questions the interning walk asks: "is a value equal to
// this one stored?" (by structural hash, the order compared only on a hash
// match) and "is this very node stored?" (by address, which also gives a
// stored node's hash without walking it). The structural order is used
// only where the order of the elements matters: when the table is emptied
// while finalisers may run, elements are released smallest first.
struct InternTable {
  struct Slot {
    Node *value;   // one reference; null for a free slot
    uint64_t hash; // structural hash of value
  };
  struct iterator {
    const InternTable *table;
    uint32_t slot;
    const Value &operator*() const { return table->slots[slot].value; }
    bool operator==(const iterator &o) const { return slot == o.slot; }
    bool operator!=(const iterator &o) const { return slot != o.slot; }
  };
  static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  std::vector<uint32_t> by_hash; // slot + 1, 0 empty; power-of-two size
  std::vector<uint32_t> by_node; // slot + 1, 0 empty; same size
  size_t count = 0;
  uint64_t changes = 0; // bumped by every insertion and erasure

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  iterator end() const { return {this, NO_SLOT}; }
  // The element equal to v (kept), or end().
  iterator find(const Value &v);
};

// The structural hash of v (kept): equal values have equal hashes. A node
// stored in the table answers from its slot.
uint64_t structural_hash(const Node *v);

// The hash of an atom, and of an application from its parts' hashes: the
// pieces of structural_hash, for walks that hash bottom-up themselves.
uint64_t atom_structural_hash(const Node *atom);
uint64_t app_structural_hash(uint64_t fun_hash, uint64_t arg_hash);

// The global table, created empty on first use.
InternTable &intern_table();

// Stores v (consumed) in the table: an equal stored value is replaced by
// the new handle, in its place; else a new element is added. Returns the
// element holding it.
InternTable::iterator intern_set_insert(InternTable &table, Value v);

// The same, for a caller that knows hash == structural_hash(v).
InternTable::iterator intern_set_insert_hashed(InternTable &table, Value v,
                                               uint64_t hash);

// Removes the element at it, releasing its value.
void intern_set_erase(InternTable &table, InternTable::iterator it);

// The table's representative of v (consumed), one reference. Interns the
// parts of an application first, so every part of a stored value is stored.
Value intern_value(Value v);

// Removes v (consumed) and, through it, its parts from the table; values
// in normal form (which annotates them) stay.
void unintern_value(Value v);

// Releases every value of the table and leaves it empty.
void destroy_intern_table();
