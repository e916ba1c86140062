#pragma once
// Moving a point toward another by a length: the exact subtile step with a carried fraction,
// the millitile step with nothing carried, and the scaling of a vector to a length. Shots and
// facings use them here; the movement law builds on the same operations.
#include <cstdint>
#include <utility>

#include "fixed/checked.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

// The floor of the square root, exactly: the double root corrected to the integer one.
inline std::int64_t isqrt_exact(std::int64_t n) {
  if (n <= 0) return 0;
  auto r = static_cast<std::int64_t>(__builtin_sqrt(static_cast<double>(n)));
  // Below 2^62 the root is at most 2^31, so (r + 1)^2 still fits 64 bits: no wide products.
  if (n < (std::int64_t{1} << 62)) {
    while (r > 0 && r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
  }
  while (r > 0 && i128{r} * r > n) --r;
  while (i128{r + 1} * (r + 1) <= n) ++r;
  return r;
}

namespace path {

// v / 18 rounded up (Red's own frame) or down (Blue's).
std::int32_t to_millitile(std::int32_t v, bool up);

// Moves from toward to by budget subtiles, carrying the fraction (1/65536 subtile per axis);
// returns the point and the unspent budget.
std::pair<Vec2, std::int32_t> advance(Vec2 from, Vec2 to, std::int32_t budget, Vec2& carry);

// The end of from-to cut to at most reach millitiles from from, on the millitile grid; upward
// rounds each coordinate up (Red), else down.
Vec2 clamp_reach(Vec2 from, Vec2 to, std::int32_t reach, bool upward);

}  // namespace path

namespace move16402 {

// Scales v in place to length len; returns v's saturated length before (0 leaves v as it is).
std::int32_t normalize_to(Vec2& v, std::int32_t len);

}  // namespace move16402

}  // namespace kobrant
