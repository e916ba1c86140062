// A decoy warp's power shot: beside the middle volley's last shot, side arrows laid across the
// line of fire, each a copy of that shot that stands one tick and then flies its own range.
#include <cstdlib>

#include "combat/hero_attack.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

void launch_side_arrows(CombatCtx& ctx, std::uint32_t attacker, EntityId target, const PowerShotDef& power,
                        std::int32_t damage, std::int32_t crown_pct) {
  const Entities& e = ctx.ents;
  const EntityId me = e.id_of(attacker);
  if (power.count <= 0 || ctx.shots.empty()) return;
  if (!ctx.shots.back().straight || ctx.shots.back().firer != me) return;
  const Projectile model = ctx.shots.back();
  const Team side = e.team[attacker];
  const Vec2 from = e.pos[attacker];
  const Vec2 to = e.pos[target.index];
  const Vec2 origin = bearing_point(from, to, 0, 0, side);
  const Vec2 reach = bearing_point(from, to, power.side.shot.range, 0, side);
  const Vec2 ahead{checked_sub(reach.x, origin.x), checked_sub(reach.y, origin.y)};
  const RangeShotDef& shot = power.side.shot;
  for (std::int32_t j = 0; j < power.count; ++j) {
    // Offsets run evenly across the line, from one side to the other: -(m - 1), ..., m - 1
    // half-distances.
    const std::int64_t d =
        checked_mul(checked_sub(checked_mul(std::int64_t{2}, std::int64_t{j}), std::int64_t{power.count} - 1),
                    std::int64_t{power.distance});
    const auto half = checked_cast<std::int32_t>((d < 0 ? -d : d) / 2);
    const Vec2 out = bearing_point(from, to, half, d < -1 ? -90 : 90, side);
    Projectile p = model;
    p.pos = Vec2{checked_add(model.pos.x, checked_sub(out.x, origin.x)), checked_add(model.pos.y, checked_sub(out.y, origin.y))};
    p.aim = Vec2{checked_add(p.pos.x, ahead.x), checked_add(p.pos.y, ahead.y)};
    p.frac = Vec2{};
    p.speed = checked_mul(power.side.speed, ctx.calib.projectile_speed_to_subtiles_per_tick);
    p.damage = damage;
    p.crown_pct = crown_pct;
    p.hits_air = shot.hits_air;
    p.hits_ground = shot.hits_ground;
    Straight& s = *p.straight;
    s.origin = p.pos;
    s.hit.clear();
    s.thrower.reset();
    s.reach = shot.reach;
    s.push = shot.knockback ? shot.knockback->distance : 0;
    s.push_all = shot.knockback && shot.knockback->all;
    s.hold = 1;
    s.period = 0;
    s.start = 0;
    s.t = 0;
    s.only_enemies = shot.only_enemies;
    s.stop_on_hit = false;
    ctx.shots.push_back(std::move(p));
  }
}

}  // namespace kobrant
