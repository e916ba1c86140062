/*
 * Integer movement operations: lengths, headings, straight steps toward a point, and the two
 * death-slide shapes. Every step goes through sat_len and step_vector.
 */
#include "move/primitives.hpp"

#include <algorithm>

namespace kobrant::move16402 {

std::int32_t sat_len(std::int64_t x, std::int64_t y) {
  const std::int32_t n = sat_len2(x, y);
  // Squares below 4, including zero, give 1, so no caller divides by zero; (3, 4) gives 5.
  return n < 4 ? 1 : static_cast<std::int32_t>(isqrt_exact(n));
}

Vec2 heading_to(Vec2 from, Vec2 to) {
  Vec2 v = Vec2::checked_sub(to, from);
  normalize_to(v, 256);
  return v;
}

Vec2 point_toward(Vec2 toward, Vec2 centre, std::int32_t dist) {
  Vec2 v = Vec2::checked_sub(toward, centre);
  // When the two points coincide, the direction (0, 1) is used, so the result still lies dist from
  // the centre.
  if (v == Vec2{}) v = Vec2{0, 1};
  normalize_to(v, dist);
  return Vec2::checked_add(centre, v);
}

Vec2 step_vector(Vec2 d, std::int32_t len, std::int32_t s) {
  // The direction is quantized to 256 before scaling. For d = (300, 400), L = 500 and s = 100: q =
  // (153, 204), giving a step of (59, 79).
  const std::int32_t qx = checked_mul(d.x, 256) / len, qy = checked_mul(d.y, 256) / len;
  return Vec2{checked_mul(qx, s) / 256, checked_mul(qy, s) / 256};
}

Step step_toward(Vec2 from, Vec2 to, std::int32_t max_step) {
  const Vec2 d = Vec2::checked_sub(to, from);
  const std::int32_t len = sat_len(d.x, d.y);
  // The distance is clamped to [0, len]: a negative max_step stays put, and an overshoot stops at
  // the target.
  const std::int32_t s = std::min(len, std::max(max_step, 0));
  Step out;
  out.pos = Vec2::checked_add(from, step_vector(d, len, s));
  out.dir = d;
  out.moved = normalize_to(out.dir, 256) != 0;
  return out;
}

namespace {

// 0 on the point itself, else the law's length.
std::int32_t distance(Vec2 from, Vec2 to) {
  if (from == to) return 0;
  return sat_len(std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y);
}

}  // namespace

Reached step_toward_reached(Vec2 from, Vec2 to, std::int32_t max_step) {
  // The reached test uses the exact distance, while pos comes from truncated steps, so a reached
  // pos can fall short of to.
  return Reached{step_toward(from, to, max_step).pos, distance(from, to) <= max_step};
}

Reached death_slide_toward(Vec2 from, Vec2 end) {
  if (from == end) return Reached{from, true};
  return Reached{step_toward(from, end, kDeathSlideStep).pos, distance(from, end) <= kDeathSlideStep};
}

Slide radial_slide_step(Vec2 pos, Vec2 centre, std::int32_t radius, std::uint32_t step) {
  const std::int64_t dx = std::int64_t{pos.x} - centre.x, dy = std::int64_t{pos.y} - centre.y;
  const std::int64_t n = dx * dx + dy * dy;
  if (n == 0) return Slide{pos, true};
  const std::int64_t len = n < 4 ? 1 : isqrt_exact(n);
  // Points already at or beyond the radius are done and stay put.
  if (len >= radius) return Slide{pos, true};
  const std::int64_t m = len + step;
  const std::int64_t s = std::min<std::int64_t>(radius, m);
  // The offset is scaled to min(len + step, radius); for example, len 100, step 250 and radius 300
  // give a length of 300 and done.
  const auto x = checked_cast<std::int32_t>(dx * s / len), y = checked_cast<std::int32_t>(dy * s / len);
  return Slide{Vec2{checked_add(centre.x, x), checked_add(centre.y, y)}, m >= radius};
}

}  // namespace kobrant::move16402
