#include "formation/point_layout.hpp"

#include "fixed/error.hpp"
#include "formation/sine.hpp"

namespace kobrant {

using arena_fx::Vec2;
using namespace arena_fx;

namespace {
std::int32_t scale1024(std::int32_t r, std::int32_t deg) {
  return narrow(mul64(r, sin1024(deg)) / 1024);
}
}  // namespace

Vec2 ring_point(std::int32_t k, std::int32_t n, std::int32_t r) {
  if (n < 1) internal_failure("ring of no members");
  const std::int64_t num = mul64(add64(k, 1), 360);
  // Integer ceiling, also for a negative numerator.
  const std::int64_t d64 = num >= 0 ? (num + n - 1) / n : num / n;
  const std::int32_t d = narrow(d64);
  return {scale1024(r, sub(90, d)), scale1024(r, neg(d))};
}

std::vector<Vec2> ring_layout(std::int32_t width, std::int32_t height, bool mirror, Vec2 centre,
                              std::int32_t n, std::int32_t r) {
  if (n < 1) n = 1;
  if (mirror) centre = {sub(width, centre.x), sub(height, centre.y)};
  const bool left_half = centre.x < width / 2;
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    const Vec2 o = ring_point(k, n, r);
    const std::int32_t ox = mul(18, o.x);
    Vec2 p{left_half ? sub(centre.x, ox) : add(centre.x, ox), add(centre.y, mul(18, o.y))};
    if (mirror) p = {sub(width, p.x), sub(height, p.y)};
    out.push_back(p);
  }
  return out;
}

Vec2 polar_offset(std::int32_t radius, std::int32_t deg) {
  const std::int32_t r = radius / 18;
  return {mul(18, scale1024(r, add(deg, 90))), mul(18, scale1024(r, deg))};
}

std::int64_t rotate_offset(std::int32_t x, std::int32_t y, std::int32_t deg) {
  return add64(mul64(x, sin_wide(add(deg, 90))), mul64(y, sin_wide(deg)));
}

std::int32_t facing_angle(Vec2 v) {
  std::int32_t best = 0;
  std::int64_t best_v = rotate_offset(v.x, v.y, 0);
  for (std::int32_t a = 1; a < 360; ++a) {
    const std::int64_t s = rotate_offset(v.x, v.y, a);
    if (s > best_v) {
      best_v = s;
      best = a;
    }
  }
  return best;
}

}  // namespace kobrant
