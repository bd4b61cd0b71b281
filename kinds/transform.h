// transform.h - products of long decimal limb arrays by a number-theoretic
// transform.
//
// Each base 10^18 limb is cut into three base 10^6 coefficients; the two
// coefficient sequences are convolved exactly modulo the prime
// P = 29 * 2^57 + 1 (every convolution term is below min(n, m) * 10^12,
// which stays under P while the shorter operand has at most
// TRANSFORM_MAX_LIMBS limbs), and the carries are then propagated in base
// 10^6 and the coefficients packed back into limbs.
#pragma once

#include <cstddef>
#include <cstdint>

// Shorter operands at or above this many limbs multiply by the transform.
constexpr size_t TRANSFORM_THRESHOLD = 160;
// The longest shorter operand whose convolution terms stay below P.
constexpr size_t TRANSFORM_MAX_LIMBS = 1000000;

// r (an + bn limbs, not overlapping a or b) = a * b in base 10^18; bn is
// at most TRANSFORM_MAX_LIMBS and an at most 2^54 / 3 - bn.
void dec_mul_transform(uint64_t *r, const uint64_t *a, size_t an,
                       const uint64_t *b, size_t bn);
