// transform.h - products of long decimal limb arrays by a number-theoretic
// transform.
//
// The operands' digits are cut into coefficients of seven decimal digits
// (six when the shorter operand is very long); the two coefficient
// sequences are convolved exactly modulo the prime P = 29 * 2^57 + 1
// (every convolution term is below the shorter operand's coefficient count
// times the square of the coefficient base, which the choice of six or
// seven digits keeps under P), and the carries are then propagated in the
// coefficient base and the coefficients packed back into limbs.
#pragma once

#include <cstddef>
#include <cstdint>

// Shorter operands at or above this many limbs multiply by the transform.
constexpr size_t TRANSFORM_THRESHOLD = 160;
// The most coefficients of seven digits a shorter operand may have:
// 41000 * (10^7 - 1)^2 < P.
constexpr size_t TRANSFORM_SEVEN_DIGIT_COEFFICIENTS = 41000;
// The longest shorter operand (in limbs of 18 digits) whose convolution
// terms stay below P with coefficients of six digits: 3 * 10^6 * 10^12 < P.
constexpr size_t TRANSFORM_MAX_LIMBS = 1000000;

// r (an + bn limbs, not overlapping a or b) = a * b in base 10^18; bn is
// at most TRANSFORM_MAX_LIMBS and an at most 2^54 / 3 - bn.
void dec_mul_transform(uint64_t *r, const uint64_t *a, size_t an,
                       const uint64_t *b, size_t bn);
