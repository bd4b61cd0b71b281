// charnames.h - the character code table and the character name table.
//
// The code table lists 256 positions, each a (class digit, character) pair
// whose byte code char_code gives; over all positions the codes are a
// permutation of 0..255. The CharNameTable maps, for every position whose
// code is neither '[' nor ']', the generated bracket name of (position +
// 145) to the one-byte text of the code, and that one-byte text back to
// the name: 508 entries. Names are bracket trees of 12 to 24 bytes, so no
// name is one byte long and the two directions never collide.
//
// The table is built on first use, never changes afterwards and is freed
// at process exit. It sits in the runtime because the annotation of
// bracket-text concatenations (runtime/annotate) reads it.
#pragma once

#include <cstdint>

#include "runtime/map.h"

constexpr int64_t CHAR_NAME_MIN_LENGTH = 12;
constexpr int64_t CHAR_NAME_MAX_LENGTH = 24;

// The generated bracket name of n: "[]" for 0, a bracket tree for every n
// below 677, no two alike. Contract: n < 677.
ByteString make_bracket_name(uint64_t n);

// Byte code of a (class, character) pair of the code table; a pair outside
// its rules is the internal failure "nopqchar".
uint8_t char_code(int char_class, uint8_t character);

// The process's CharNameTable, filled on first use.
NameTextMap &char_name_table();
void destroy_char_name_table();

// The byte whose name is the text (p, n), or -1 when the text is not the
// name of a character. The text is read in place.
int char_name_code(const uint8_t *p, int64_t n);
inline bool is_char_name(const uint8_t *p, int64_t n) {
  return char_name_code(p, n) >= 0;
}
