// parse.h - the expression parser: one normalised program text to a term.
//
// A term is an application tree with atom leaves. Operators become their
// one-byte atoms: an infix c gives ((c L) R), a unary c gives (c X), a
// space or juxtaposition gives (L R), a strict let gives ((({ L) V) R) and
// a wing list ((, a) rest). The empty text, and every missing operand, is
// the atom "}"; a NUL byte is the atom of one newline byte (the empty
// array). Precedence, loosest first:
//   1 ";" "\" "{..}"   right     7 "*" "/" "%" "'"       left
//   2 "?"              left      8 "^"                   right
//   3 "&" "|"          right     9/10 trailing/leading "~!\"$`"
//   4 "=" "<" ">" "#"  right     11 unary runs inside a text
//   5 "@" space        left      12 tokens and call lists f(a,b)
//   6 "+" "-" ":" "."  left      13 one token
//
// Ownership: the text is consumed; the result holds one reference. Every
// node of the result is made anew and referenced once, so no atom or
// application is shared between two places of a term.
//
// Depth: operator chains, call chains, unary runs and wing lists of any
// length are built in loops, and nested groups, call lists and wings on a
// stack of the parser's own on the heap: the native stack stays flat, so
// any nesting that fits in memory parses.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/byte_string.h"
#include "runtime/node.h"

// The term of a normalised text (or of a piece of one cut at its top-level
// commas). Never fails: any byte sequence gives a term, and the parser
// never reads outside the text, even when its brackets do not balance.
Value parse_expression(ByteString text);

// Atoms by their text, each entry holding one reference.
struct AtomTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    return std::hash<std::string_view>{}(s);
  }
};
using SharedAtoms =
    std::unordered_map<std::string, Node *, AtomTextHash, std::equal_to<>>;

// As parse_expression, except that every atom of the term is the one of
// `atoms` for its text (made and entered there when it is new), so equal
// atoms are one node, held by every place that has it. Only the empty
// array of a NUL byte is made anew each time. For a text without place
// markers, whose atoms no pass writes into before they are interned.
Value parse_expression_sharing_atoms(ByteString text, SharedAtoms &atoms);
