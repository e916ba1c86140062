#pragma once
// Integer geometry on which every distance, reach and angle of the battle rests. Distances are
// compared squared in 64 bits; every step is checked, so an out-of-range position is an internal
// failure instead of a wrong answer. Plain inline functions: they sit in the inner loops.
#include <bit>
#include <cstdint>
#include <optional>
#include <variant>

#include "fixed/checked.hpp"
#include "fixed/footprint.hpp"
#include "fixed/rect.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

namespace fixed {

inline constexpr std::int32_t kSubtilesPerMillitile = 18;
inline constexpr std::int32_t kSubtilesPerCentitile = 180;
inline constexpr std::int32_t kSubtilesPerTile = 18000;

constexpr std::int32_t milli(std::int32_t v) { return checked_mul(v, kSubtilesPerMillitile); }
constexpr std::int32_t centi(std::int32_t v) { return checked_mul(v, kSubtilesPerCentitile); }
constexpr std::int32_t tiles(std::int32_t v) { return checked_mul(v, kSubtilesPerTile); }

}  // namespace fixed

// How an attacker's reach is measured when radii count (calibration `targeting.ATTACK_RANGE_RULE`).
enum class AttackRangeRule : std::uint8_t { RangePlusBothRadii = 0, RangePlusTargetRadius = 1 };

constexpr std::int64_t square64(std::int64_t v) { return checked_mul(v, v); }

constexpr std::int64_t len2(Vec2 v) {
  const std::int64_t x = v.x;
  const std::int64_t y = v.y;
  return checked_add(x * x, y * y);
}

// The squared length of a difference already taken in 64 bits.
constexpr std::int64_t len2(std::int64_t dx, std::int64_t dy) { return checked_add(square64(dx), square64(dy)); }

// The first argument's coordinates minus the second's; each square fits in 64 bits.
constexpr std::int64_t dist2(Vec2 a, Vec2 b) {
  const std::int64_t dx = checked_sub(a.x, b.x);
  const std::int64_t dy = checked_sub(a.y, b.y);
  return checked_add(dx * dx, dy * dy);
}

// Floor of the square root by Newton's iteration; 0 for n <= 0. The largest 64-bit value is an
// internal failure, as the law's first step n + 1 overflows on it.
constexpr std::int64_t isqrt(std::int64_t n) {
  if (n <= 0) return 0;
  if (n < 4) return 1;
  checked_add(n, std::int64_t{1});
  // From any start at or above the root the iteration falls to the same floor; a power of two
  // just above the root saves the halvings that a start at n takes.
  std::int64_t x = std::int64_t{1} << ((std::bit_width(static_cast<std::uint64_t>(n)) + 1) / 2);
  std::int64_t y = (x + n / x) / 2;
  while (y < x) {
    x = y;
    y = (x + n / x) / 2;
  }
  return x;
}

// pi x 2^40, rounded.
inline constexpr std::int64_t kPiQ40 = 3454217652358LL;
inline constexpr std::int64_t kSinOne = 1 << 20;

// Sine of pi x num / den with 20 fractional bits, by a six-term series over the folded angle.
std::int64_t sin_fixed(std::int64_t num, std::int64_t den);

// Touching circles overlap.
constexpr bool circles_overlap(Vec2 a, Vec2 b, std::int32_t ra, std::int32_t rb) {
  const std::int64_t sum = std::int64_t{ra} + std::int64_t{rb};
  return dist2(a, b) <= square64(sum);
}

// Attack and sight reach of a unit at a (radius ra) toward a unit at b (radius rb); inclusive.
constexpr bool within_range(bool add_radii, AttackRangeRule rule, Vec2 a, std::int32_t range,
                            std::int32_t ra, Vec2 b, std::int32_t rb) {
  if (!add_radii) return dist2(a, b) <= square64(range);
  std::int32_t reach32 = range;
  if (rule == AttackRangeRule::RangePlusBothRadii) reach32 = checked_add(reach32, ra);
  const std::int64_t reach = std::int64_t{reach32} + std::int64_t{rb};
  return dist2(a, b) <= square64(reach);
}

// Strict reach to a footprint; a point inside or on the edge of a box is always within.
constexpr bool shape_within_reach(const Footprint& shape, Vec2 p, std::int32_t reach) {
  if (const auto* box = std::get_if<Footprint::Box>(&shape.shape)) {
    const Vec2 n = box->rect.nearest(p);
    if (n == p) return true;
    return dist2(p, n) < square64(reach);
  }
  const auto& c = std::get<Footprint::Circle>(shape.shape);
  return dist2(p, c.centre) < square64(std::int64_t{c.radius} + std::int64_t{reach});
}

constexpr bool shape_within_reach_inclusive(const Footprint& shape, Vec2 p, std::int32_t reach) {
  if (const auto* box = std::get_if<Footprint::Box>(&shape.shape)) {
    const Vec2 n = box->rect.nearest(p);
    return dist2(p, n) <= square64(reach);
  }
  const auto& c = std::get<Footprint::Circle>(shape.shape);
  return dist2(p, c.centre) <= square64(std::int64_t{c.radius} + std::int64_t{reach});
}

// Whether p lies strictly farther than r from the last recorded point; true with none recorded.
constexpr bool point_beyond_radius(const std::optional<Vec2>& last, Vec2 p, std::int32_t r) {
  if (!last) return true;
  return dist2(*last, p) > square64(r);
}

}  // namespace kobrant
