#include "formation/point_layout.hpp"

#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "formation/sine.hpp"

namespace kobrant {

Vec2 ring_point(std::int32_t k, std::int32_t n, std::int32_t r) {
  if (n < 1) internal_failure("ring of no members");
  const std::int64_t num = checked_mul(checked_add(std::int64_t{k}, std::int64_t{1}), std::int64_t{360});
  // Integer ceiling, also for a negative numerator.
  const std::int64_t d64 = num >= 0 ? (num + n - 1) / n : num / n;
  const std::int32_t d = checked_cast<std::int32_t>(d64);
  return {scaled_sin(r, checked_sub(90, d)), scaled_sin(r, checked_neg(d))};
}

std::vector<Vec2> ring_layout(std::int32_t width, std::int32_t height, bool mirror, Vec2 centre,
                              std::int32_t n, std::int32_t r) {
  if (n < 1) n = 1;
  centre = Arena::own_frame(width, height, mirror, centre);
  const bool left_half = centre.x < width / 2;
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    const Vec2 o = from_native(ring_point(k, n, r));
    const Vec2 p{left_half ? checked_sub(centre.x, o.x) : checked_add(centre.x, o.x), checked_add(centre.y, o.y)};
    out.push_back(Arena::own_frame(width, height, mirror, p));
  }
  return out;
}

Vec2 polar_offset(std::int32_t radius, std::int32_t deg) {
  const std::int32_t r = radius / fixed::kSubtilesPerMillitile;
  return from_native({scaled_sin(r, checked_add(deg, 90)), scaled_sin(r, deg)});
}

std::int64_t rotate_offset(std::int32_t x, std::int32_t y, std::int32_t deg) {
  // |x|, |y| <= 2^31 and |sin| <= 2^30, so each product stays under 2^61 and the sum under 2^62:
  // no check can fail. Only the angle is checked.
  return std::int64_t{x} * sin_wide(checked_add(deg, 90)) + std::int64_t{y} * sin_wide(deg);
}

std::int32_t facing_angle(Vec2 v) {
  // The whole angle a whose rotation takes v furthest, the lowest on a tie. The projection is a
  // cosine around v's own direction, so the best of the eight octant angles lies within 23 degrees
  // of the answer; only a window around it is scanned. A zero vector projects to 0 everywhere.
  // Products as in rotate_offset: under 2^61 each, no check can fail.
  if (v.x == 0 && v.y == 0) return 0;
  const std::int64_t* sin = sin_wide_turn();
  const std::int64_t x = v.x, y = v.y;
  const auto projection = [&](std::int32_t a) { return x * sin[a + 90] + y * sin[a]; };
  std::int32_t centre = 0;
  std::int64_t centre_v = projection(0);
  for (std::int32_t a = 45; a < 360; a += 45) {
    const std::int64_t s = projection(a);
    if (s > centre_v) centre_v = s, centre = a;
  }
  std::int32_t best = -1;
  std::int64_t best_v = 0;
  for (std::int32_t d = -30; d <= 30; ++d) {
    std::int32_t a = centre + d;
    if (a < 0) a += 360;
    if (a >= 360) a -= 360;
    const std::int64_t s = projection(a);
    if (best < 0 || s > best_v || (s == best_v && a < best)) best_v = s, best = a;
  }
  return best;
}

}  // namespace kobrant
