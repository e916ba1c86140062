/*
 * Sine in fixed point: the angle pi x num / den is reduced modulo a full turn, its second half
 * setting the sign, folded into the first quarter, turned into radians with 40 fractional bits and
 * summed by its Taylor series.
 */
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {

constexpr i128 kQ40 = i128{1} << 40;

}  // namespace

std::int64_t sin_fixed(std::int64_t num, std::int64_t den) {
  if (den < 1) internal_failure("sin_fixed: denominator below 1");
  const std::int64_t period = checked_mul(den, std::int64_t{2});
  const std::int64_t m = rem_euclid(num, period);
  const bool negative = m >= den;
  const std::int64_t r = negative ? m - den : m;
  // sin(pi - a) = sin(a): fold into the first quarter.
  const std::int64_t t = (r <= den - r) ? r : den - r;
  const i128 x = checked_mul128(t, kPiQ40) / den;
  i128 term = x;
  i128 sum = x;
  for (int k = 1; k <= 6; ++k) {
    const i128 divisor = i128{2 * k} * i128{2 * k + 1};
    const i128 step = checked_mul128(checked_mul128(term, x) / kQ40, x) / kQ40;
    term = -step / divisor;
    sum = checked_add128(sum, term);
  }
  // 2^19 is half of 2^20, so the shift rounds the 40-bit fraction to the nearest 20-bit value.
  const i128 rounded = checked_add128(sum, i128{1} << 19) >> 20;
  const auto out = static_cast<std::int64_t>(rounded);
  return negative ? -out : out;
}

}  // namespace kobrant
