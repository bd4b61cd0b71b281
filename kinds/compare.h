// compare.h - the four relations across value kinds (same, diff, less,
// gteq) and the readers of the boolean atoms.
//
// Values of different kinds are never equal and order by kind alone:
//   post < cray < void < hint < numb < real < zits.
// Values of one kind compare by that kind's rule: posts by data bytes,
// hints and numbs by canonical text (equality) or value (order), reals as
// IEEE doubles, zits by their flattened inner bytes, two voids by the
// structural order (compare_values) for less and gteq, and crays element
// by element through these same relations. A value is always same as
// itself; two distinct voids are neither same nor diff (Z).
//
// Every answer is a new atom K, H or Z holding one reference. Crays nested
// in crays are compared with an explicit stack of pending element
// comparisons, never natively per level. All Values are consumed.
#pragma once

#include <cstdint>

#include "runtime/node.h"

Value compare_same(Value a, Value b);
Value compare_diff(Value a, Value b);
Value compare_less(Value a, Value b);
Value compare_gteq(Value a, Value b);

// The relations as the cray comparisons run them; compare_cray_pair
// applies the cray rule to two crays directly (no same-node shortcut at
// the top: an empty slot is compared like any other element).
enum class CompareRelation : uint8_t { same, diff, less, gteq };
Value compare_cray_pair(CompareRelation rel, Value a, Value b);

// v (kept) must be an atom whose text begins with 'K' or 'H'.
void assert_bool(const Node *v);
// assert_bool, then whether the text begins with 'K'; v consumed.
bool bool_value(Value v);
// n when bool_value(v), else 0.
uint64_t bool_select(Value v, uint64_t n);
