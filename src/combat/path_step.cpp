/*
 * Steps a point toward another on two grids. advance moves by an exact subtile budget and keeps
 * per-axis fractions of 1/65536 subtile in the caller's carry. clamp_reach works on the 18-subtile
 * grid rounded by side, returns cut points on that grid and carries nothing. normalize_to scales a
 * vector to a length, and step_i32 and millitile_of supply the shared range check and side
 * rounding.
 */
#include "combat/path_step.hpp"

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {


std::int32_t step_i32(i128 v) {
  if (v < INT32_MIN || v > INT32_MAX) internal_failure("step result outside 32 bits");
  return static_cast<std::int32_t>(v);
}

// floor(v / 18) or ceil(v / 18).
std::int32_t millitile_of(std::int32_t v, bool up) {
  std::int32_t q = v / 18;
  const std::int32_t r = v % 18;
  // For example, v = -20 gives q = -1 and r = -2; rounding up keeps -1, while rounding down moves
  // it to -2.
  if (r != 0 && ((r > 0) == up)) q += up ? 1 : -1;
  return q;
}

}  // namespace

namespace path {

std::int32_t to_millitile(std::int32_t v, bool up) { return millitile_of(v, up); }

std::pair<Vec2, std::int32_t> advance(Vec2 from, Vec2 to, std::int32_t budget, Vec2& carry) {
  const std::int64_t dx = checked_sub(to.x, from.x);
  const std::int64_t dy = checked_sub(to.y, from.y);
  const std::int64_t s = len2(dx, dy);
  if (s == 0) {
    carry = Vec2{};
    return {to, budget};
  }
  std::int64_t l = isqrt_exact(checked_mul(s, std::int64_t{65536}));
  if (l == 0) l = 1;
  // l is 256 times the true length, so this asks whether the budget reaches to. The leftover is
  // the budget less the whole length, not below 0.
  if (i128{256} * budget >= i128{l}) {
    carry = Vec2{};
    return {to, static_cast<std::int32_t>(std::max<std::int64_t>(0, budget - isqrt_exact(s)))};
  }
  const auto axis = [&](std::int64_t d, std::int32_t f, std::int32_t& c) {
    // Each axis gets d * budget / length in 1/65536 subtiles. Whole subtiles move the point, and
    // the truncated remainder, negative on a negative axis, stays in the carry.
    const i128 q = i128{d} * budget * 16777216 / l;
    const i128 t = q + c;
    const i128 whole = t / 65536;
    c = step_i32(t - 65536 * whole);
    return step_i32(i128{f} + whole);
  };
  const Vec2 p{axis(dx, from.x, carry.x), axis(dy, from.y, carry.y)};
  return {p, 0};
}

Vec2 clamp_reach(Vec2 from, Vec2 to, std::int32_t reach, bool upward) {
  const Vec2 a{millitile_of(from.x, upward), millitile_of(from.y, upward)};
  const Vec2 b{millitile_of(to.x, upward), millitile_of(to.y, upward)};
  const std::int64_t dx = std::int64_t{b.x} - a.x;
  const std::int64_t dy = std::int64_t{b.y} - a.y;
  const std::int64_t s = len2(dx, dy);
  if (s == 0) return to;
  const std::int64_t n = isqrt_exact(s);
  if (n <= reach) return to;
  const std::int64_t x = a.x + checked_mul(dx, std::int64_t{reach}) / n;
  const std::int64_t y = a.y + checked_mul(dy, std::int64_t{reach}) / n;
  return Vec2{checked_cast<std::int32_t>(checked_mul(x, std::int64_t{18})),
              checked_cast<std::int32_t>(checked_mul(y, std::int64_t{18}))};
}

}  // namespace path

namespace move16402 {

std::int32_t normalize_to(Vec2& v, std::int32_t len) {
  std::int64_t n;
  if (v.x > 46340 || v.x < -46340 || v.y > 46340 || v.y < -46340) {
    n = 2147483647;
  } else {
    n = std::int64_t{v.x} * v.x + std::int64_t{v.y} * v.y;
    if (n > 2147483647) n = 2147483647;
  }
  if (n == 0) return 0;
  const auto l = static_cast<std::int32_t>(n < 4 ? 1 : isqrt_exact(n));
  v = Vec2{checked_mul(v.x, len) / l, checked_mul(v.y, len) / l};
  return l;
}

}  // namespace move16402

}  // namespace kobrant
