// layout.h - the structure layout table: where the fields of the C records
// lie that programs exchange with the C-library builtins.
//
// The table is one bracket text, stored as the definition "_":
//   table   "[" record... "]"
//   record  "[" name item... "]"
//   item    "[" field-name "[" width "]" "]"   (width in decimal digits)
//   padding an item with an empty name: "[[" width "]]"
// Offsets are implicit: an item starts where the one before it ends, the
// first at 0, and the items of a record cover its size exactly. Names hold
// lower-case letters and "_", never a bracket. Programs read this text, so
// its bytes are fixed.
//
// A record starts as one padding item covering its whole size; fields are
// carved out of padding with insert_struct_field.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

// Writes into out the record text with a field item for name, of the given
// width at the given offset, carved out of the padding item that covers
// [offset, offset + width). out's previous handle is not released, so the
// record's own variable may be passed as out to update it in place.
// When offset is at or past the record's size, out receives "69".
// Contract: width >= 1, offset >= 0, record is one well-formed record text;
// the covering item must be padding reaching to offset + width.
void insert_struct_field(ByteString &out, int64_t width, int64_t offset,
                         ByteString name, ByteString record);

// The whole table text (272 bytes).
ByteString struct_layout_text();

// The table as a bracket-text atom, one reference.
Value make_struct_layout_table();

// Stores the table under "_" in the DefinitionTable, replacing whatever the
// program defined there.
void define_struct_layout_table();
