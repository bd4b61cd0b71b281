// value_kind.h - the kind letter of a value, told from its bytes and shape.
//
// Every value kind is recognised here, below the kinds themselves, so that
// each kind and every builtin can dispatch on the others: atoms by their
// first bytes (a real begins with " ", a byte text with "(", an array with
// "\n", a bracket text with "["; a number atom with a digit, "00" for a
// numb), applications by their annotation (zits data) or their head (the
// number lists ((J H) x) of numb and ((J K) x) of hint). Anything else is
// void.
#pragma once

#include "runtime/node.h"

// The kind letter of a value: 'r' real, 'a' post, 'c' cray, 'u' zits,
// 'o' numb, 'i' hint, 'e' void. Atoms are told by their first bytes and
// are not annotated; an application is annotated. Consumes v.
char value_kind(Value v);
