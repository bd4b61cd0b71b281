// ctype.h - the character class and number parsing bindings: the C
// library's class tests (isalnum to isupper), isascii and toascii, the
// case mappings, and the conversions of texts to numbers (atof, atoi and
// atol, strtod, strtol, strtoul).
//
// A character is the low 32 bits of an integer as a signed C int. Only
// the ASCII characters 0 to 127 belong to a class (the "C" locale, which
// the interpreter never changes); every other value, -1 and 128 to 255
// among them, answers H without reaching the host's class tables, which
// are not indexed outside -1 to 255. The case mappings change only the 26
// ASCII letters.
//
// The integer conversions compute with a 32-bit long: strtol saturates at
// -2^31 and 2^31 - 1, strtoul at 2^32 - 1 (a leading minus negating modulo
// 2^32), each setting errno ERANGE when it saturates; atoi and atol are
// strtol with base 10 and no end cell. A base other than 0 and 2 to 36
// gives 0 with errno EINVAL. A text without a number gives 0 and leaves
// errno alone. An end cell is 8 bytes at an integer address (0 for none)
// that receives the address just past the characters used, or the text's
// own address when there was no number.
//
// A null text address gives 0 (0.0 for the reals) with errno EINVAL, and
// the end cell receives 0.
//
// Every handler follows the six binding steps of convention.h; atoi and
// atol are one handler.
#pragma once

#include "runtime/node.h"

Value *bind_isalnum(Value *out, Value call); // character
Value *bind_isalpha(Value *out, Value call);
Value *bind_isblank(Value *out, Value call);
Value *bind_isdigit(Value *out, Value call);
Value *bind_isgraph(Value *out, Value call);
Value *bind_islower(Value *out, Value call);
Value *bind_isprint(Value *out, Value call);
Value *bind_ispunct(Value *out, Value call);
Value *bind_isspace(Value *out, Value call);
Value *bind_isupper(Value *out, Value call);
Value *bind_isascii(Value *out, Value call); // character
Value *bind_toascii(Value *out, Value call); // character
Value *bind_tolower(Value *out, Value call); // character
Value *bind_toupper(Value *out, Value call); // character
Value *bind_atof(Value *out, Value call);    // text
Value *bind_atoi(Value *out, Value call);    // text; also serves atol
Value *bind_strtod(Value *out, Value call);  // text, end cell or 0
Value *bind_strtol(Value *out, Value call);  // text, end cell or 0, base
Value *bind_strtoul(Value *out, Value call); // text, end cell or 0, base
