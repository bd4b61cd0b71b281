// show.h - the value printer: any value as source-like text.
//
// Names, numbers and bracket texts print as written, applications by
// juxtaposition (parenthesised where tokens would run together), reals as
// "real[%e]", byte texts as "cape[...]" and arrays as "(/ (/ cray A) B)".
#pragma once

#include "runtime/byte_string.h"
#include "runtime/node.h"

// The printed text of v (consumed). Never evaluates, never fails.
ByteString show_value(Value v);
