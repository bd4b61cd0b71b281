// trees.h - byte texts and the bits of a real given as trees of pair cells.
//
// A cell ((C x) y) is an application whose function part is an application
// whose function part is an atom C (the cell's constructor); x is its left
// part, y its right part. Constructors and leaves are told by the first
// byte of an atom's text only; an application where an atom is needed
// fails the test. The leftmost leaf is the lowest bit.
//
// Byte tree over the constructor C: seven C cells over eight leaves,
//   ((C ((C ((C l0) l1)) ((C l2) l3))) ((C ((C l4) l5)) ((C l6) l7))),
// leaf lk giving bit k.
//
// StringTree: the atom K (no bytes); a byte tree with J cells and the
// leaves I (set) and H (clear), one byte; or a join ((J s1) s2), the bytes
// of s1 then those of s2. A value of byte-tree shape is always one byte.
//
// RealBitTree: 63 V cells over 64 leaves K (set) and H (clear); the eight
// byte trees under its top seven cells are the bytes of the double's
// 8-byte memory image, byte 0 leftmost.
//
// Every operation consumes its Value. The shape tests answer for any value
// and never fail; the readers expect a value that passed the matching test
// and end the process with an assertion on a shape they cannot read. Joins
// are walked with an explicit stack, so chains of any length are read.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

// w when the leaf is the atom I, else 0.
int64_t tree_bit_weight(Value leaf, int64_t w);

// StringTree bytes.
int byte_of_tree(Value v);
bool is_byte_tree(Value v);
bool is_string_tree(Value v);
ByteString string_of_tree(Value v);

// RealBitTree bytes.
int bit_tree_byte_code(Value v);
ByteString bit_tree_byte_char(Value v);
bool is_bit_tree_byte(Value v);
bool is_bit_tree(Value v);
// The 8 bytes of a RealBitTree, byte 0 first.
ByteString bit_tree_bytes(Value v);
