// Where a shot is born: a tick early or late changes who dies first, so the point is computed
// in native units with each side's own rounding, exactly mirrored between the sides.
#include "combat/combat.hpp"
#include "combat/path_step.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {


// floor(v / 18) for Blue, ceil(v / 18) for Red.
std::int64_t native_by_side(std::int32_t v, Team side) {
  // C++ division truncates toward zero, so a nonzero remainder moves the quotient one step. For v
  // = -20, q = -1 and r = -2, which Blue lowers to -2; for v = 20, q = 1 and r = 2, which Red
  // raises to 2.
  std::int64_t q = v / 18;
  const std::int32_t r = v % 18;
  if (side == Team::Blue && r < 0) --q;
  if (side == Team::Red && r > 0) ++q;
  return q;
}

std::int32_t bearing_i32(i128 v) {
  if (v < INT32_MIN || v > INT32_MAX) internal_failure("bearing point outside 32 bits");
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Works on the 18-subtile grid with each side's rounding. The direction from-to is turned by
// angle, scaled to dist / 18 and divided by its length, then multiplied back by 18. Coincident
// points aim along +y for Blue and -y for Red.
Vec2 bearing_point(Vec2 from, Vec2 to, std::int32_t dist, std::int32_t angle, Team side) {
  const std::int64_t fx = native_by_side(from.x, side);
  const std::int64_t fy = native_by_side(from.y, side);
  std::int64_t vx = native_by_side(to.x, side) - fx;
  std::int64_t vy = native_by_side(to.y, side) - fy;
  const std::int64_t l = isqrt_exact(len2(vx, vy));
  if (l == 0) {
    vx = 0;
    vy = side == Team::Blue ? 1 : -1;
  }
  // Every shot is launched straight ahead: the series for angle 0 is worked out once.
  static const std::int64_t kCos0 = sin_fixed(180, 360);
  static const std::int64_t kSin0 = sin_fixed(0, 180);
  const i128 c = angle == 0 ? kCos0
                            : sin_fixed(checked_add(checked_mul(std::int64_t{angle}, std::int64_t{2}), std::int64_t{180}), 360);
  const i128 s = angle == 0 ? kSin0 : sin_fixed(angle, 180);
  const i128 n = dist / 18;
  // The divisor combines the direction's length, held at 1 or more, with a 2^20 scale on c and s.
  const i128 d = i128{std::max<std::int64_t>(l, 1)} * (i128{1} << 20);
  const i128 x = fx + n * (vx * c - vy * s) / d;
  const i128 y = fy + n * (vx * s + vy * c) / d;
  return Vec2{bearing_i32(x * 18), bearing_i32(y * 18)};
}

LaunchPoint launch_point(const Entities& ents, const Calib& calib, std::int32_t start_radius, std::int32_t y_offset,
                         bool force_y_offset, bool homing, std::uint32_t attacker, std::uint32_t target) {
  const Vec2 a = ents.pos[attacker];
  if (calib.projectile_launch == ProjectileLaunch::AttackerCentreSameTick) return {a, false};
  const Vec2 t = ents.pos[target];
  const std::int64_t dx = std::int64_t{t.x} - a.x;
  const std::int64_t dy = std::int64_t{t.y} - a.y;
  const std::int64_t d = isqrt_exact(len2(dx, dy));
  // The start distance is start_radius cut to the target's distance, so the shot never starts past
  // the target. Homing shots under the unclamped law are the exception: they take start_radius as
  // it is, raised to 0.
  const std::int64_t r = homing && calib.launch_past_target == LaunchPastTarget::Client15535HomingUnclamped
                             ? std::max(start_radius, 0)
                             : std::min<std::int64_t>(std::max<std::int64_t>(d, 0), start_radius);
  const Team side = ents.team[attacker];
  Vec2 p = a;
  if (calib.projectile_step == ProjectileStep::ClientNativeTruncated) {
    p = bearing_point(a, t, checked_cast<std::int32_t>(r), 0, side);
  } else if (d != 0) {
    p = Vec2{checked_cast<std::int32_t>(a.x + checked_mul(dx, r) / d),
             checked_cast<std::int32_t>(a.y + checked_mul(dy, r) / d)};
  }
  if (y_offset != 0 && (force_y_offset || calib.projectile_y_offset == ProjectileYOffset::ClientForwardY))
    p.y = side == Team::Blue ? checked_add(p.y, y_offset) : checked_sub(p.y, y_offset);
  return {p, true};
}

}  // namespace kobrant
