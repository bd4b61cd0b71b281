// bytes.h - element access inside texts: the checked families rech..reco
// (bracket texts) and relh..relo (byte texts), and the unchecked families
// redh..redo (bracket texts) and remh..remo (byte texts).
//
// A text is addressed by its bytes: a bracket text's inner bytes (byte 0
// is the one after the opening '['), a byte text's data bytes after its
// length prefix. Elements are W = 1, 2, 4 or 8 bytes, unaligned and
// little-endian; reads answer the unsigned value as a hint. Letters h i j
// k read W = 1 2 4 8, letters l m n o write W = 1 2 4 8.
//
// Checked (rec, rel): the text's kind, the offset and the value must be
// hints, a negative offset counts from the end (L added once) and the
// element must lie wholly inside the text; otherwise Z and nothing is
// written. A write stores the low W bytes of the value's two's-complement
// form; into a bracket text it must keep the bracket weight ('[' +1, ']'
// -1) of the W bytes it replaces. The text is changed in place only when
// it is unshared (argument_is_unshared, primitives/update.h) and, for a bracket text, a
// flat atom; otherwise a changed copy of the argument's kind is answered.
//
// Unchecked (red, rem): offset and value are read as magnitudes modulo
// 2^64 (the sign ignored), no offset counts from the end and writes change
// the text's own node for every holder, shared or not. They refuse, with Z
// and nothing written, a first argument of the wrong kind (a flat
// bracket-text atom for red, a lazy concatenation refused; a byte text for
// rem), an offset or value that is not a hint, an element that does not
// lie wholly inside the text, and (red) a write that would leave the
// bracket text unbalanced. Only a write that removes or brings a bracket
// byte scans the text; every other access costs the same at any length.
//
// Lengths never change. The handlers follow the registry contract
// (language/registry.h).
#pragma once

#include "runtime/node.h"


Value *prim_rech(Value *out, Value call);
Value *prim_reci(Value *out, Value call);
Value *prim_recj(Value *out, Value call);
Value *prim_reck(Value *out, Value call);
Value *prim_recl(Value *out, Value call);
Value *prim_recm(Value *out, Value call);
Value *prim_recn(Value *out, Value call);
Value *prim_reco(Value *out, Value call);

Value *prim_relh(Value *out, Value call);
Value *prim_reli(Value *out, Value call);
Value *prim_relj(Value *out, Value call);
Value *prim_relk(Value *out, Value call);
Value *prim_rell(Value *out, Value call);
Value *prim_relm(Value *out, Value call);
Value *prim_reln(Value *out, Value call);
Value *prim_relo(Value *out, Value call);

Value *prim_redh(Value *out, Value call);
Value *prim_redi(Value *out, Value call);
Value *prim_redj(Value *out, Value call);
Value *prim_redk(Value *out, Value call);
Value *prim_redl(Value *out, Value call);
Value *prim_redm(Value *out, Value call);
Value *prim_redn(Value *out, Value call);
Value *prim_redo(Value *out, Value call);

Value *prim_remh(Value *out, Value call);
Value *prim_remi(Value *out, Value call);
Value *prim_remj(Value *out, Value call);
Value *prim_remk(Value *out, Value call);
Value *prim_reml(Value *out, Value call);
Value *prim_remm(Value *out, Value call);
Value *prim_remn(Value *out, Value call);
Value *prim_remo(Value *out, Value call);
