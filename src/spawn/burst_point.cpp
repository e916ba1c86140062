/*
 * Finds where a container's units come out: the fall point itself, or, with the calibrated push,
 * that point moved by the averaged push of the ground bodies covering it. Each body gives a push
 * of 1 to 300 along its centre-to-point line, the mean is capped at length 150, and held_inside
 * keeps the result on the arena.
 */
#include "spawn/burst_point.hpp"

#include <algorithm>

#include "combat/path_step.hpp"
#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "move/contact.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

Vec2 container_burst_point(const BattleState& st, Team team, Vec2 at) {
  if (st.calib.container_burst_push == ContainerBurstPush::None) return at;
  const Entities& e = st.ents;
  const std::int64_t px = at.x / 18, py = at.y / 18;
  std::int64_t sum_x = 0, sum_y = 0, count = 0;
  for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
    // Flying, jumping and hooked bodies, bodies attached to a live mount, and radii under 18 push
    // nothing.
    if (!e.alive[s] || e.flying[s] || e.jumping[s] || e.hooked_by[s]) continue;
    if (const auto& mount = e.attached_to[s]; mount && e.is_live(*mount)) continue;
    if (e.radius[s] < 18) continue;
    const std::int64_t r = e.radius[s] / 18;
    const std::int64_t dx = px - e.pos[s].x / 18, dy = py - e.pos[s].y / 18;
    if (dx > r || dx < -r || dy > r || dy < -r) continue;
    const std::int64_t kk = dx * dx + dy * dy;
    // Box test first, then the circle; kk counts as at least 1, so a point on the centre still
    // passes.
    if (std::max<std::int64_t>(kk, 1) > r * r) continue;
    // The separation scan's length: 1 for the shortest offsets, so a point on a centre still moves.
    const std::int64_t n = kk < 4 ? 1 : isqrt(kk);
    const std::int64_t overlap = std::min<std::int64_t>(std::max<std::int64_t>(r - n, 0), 300);
    const std::int64_t mass = move16402::body_mass(e.mass[s], static_cast<std::int32_t>(r));
    // mag runs from 1 to 300. With r 40 and offset (3, 4): kk 25, n 5, overlap 35; mass 2 gives
    // mag 71 and a push of (42, 56) after truncation.
    const std::int64_t mag = std::min<std::int64_t>(overlap * mass, 299) + 1;
    if (kk == 0) {
      // A point on the centre goes back toward its own side: Blue to lower y, Red to higher.
      sum_y = checked_add(sum_y, team == Team::Red ? mag : -mag);
    } else {
      sum_x = checked_add(sum_x, dx * mag / n);
      sum_y = checked_add(sum_y, dy * mag / n);
    }
    ++count;
  }
  if (count == 0) return at;
  Vec2 mean{checked_cast<std::int32_t>(sum_x / count), checked_cast<std::int32_t>(sum_y / count)};
  const bool wide = mean.x > 46340 || mean.x < -46340 || mean.y > 46340 || mean.y < -46340;
  if (wide || std::int64_t{mean.x} * mean.x + std::int64_t{mean.y} * mean.y > 150 * 150)
    move16402::normalize_to(mean, 150);
  const std::int64_t x = checked_mul<std::int64_t>(checked_add<std::int64_t>(px, mean.x), 18);
  const std::int64_t y = checked_mul<std::int64_t>(checked_add<std::int64_t>(py, mean.y), 18);
  return st.arena.held_inside(x, y);
}

}  // namespace kobrant
