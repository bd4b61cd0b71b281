// names.h - the name classes of program definitions.
//
// A lower name is a non-empty word of '_' and 'a'..'z'; a local name is one
// letter 'a'..'z' (a binder or local variable); a definable name is a lower
// name, one byte 1..31, 'A'..'Z' or 127..255, or an operator character in
// square brackets ("[+]"). A definable name is stored under its key:
// "[c]" becomes the one byte c, every other name is its own key.
//
// The ByteString forms consume their operand; the byte-range forms read
// (p, n) in place and serve the hot paths (annotation, lookups).
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

// One of the 27 operator characters "{,}~!@#$%^&*<>-|+/=\\.`'\":;?".
bool is_operator_char(uint8_t c);

bool is_lower_name_bytes(const uint8_t *p, int64_t n);
bool is_local_name_bytes(const uint8_t *p, int64_t n);
bool is_definable_name_bytes(const uint8_t *p, int64_t n);

// Global names: a lower name ('_' and 'a'..'z'), or one byte 1..31,
// 'A'..'Z', 127..255 or an operator character.
bool is_global_name_bytes(const uint8_t *p, int64_t n);
bool is_global_name(ByteString name);
void require_global_name(ByteString name);

bool is_lower_name(ByteString name);
bool is_local_name(ByteString name);
bool is_definable_name(ByteString name);
// The storage key of a definable name; any other name is fatal.
ByteString normalize_name(ByteString name);
