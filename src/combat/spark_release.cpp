// A carrier shot deals nothing itself: where it lands it fans out its card's sparks, 16 degrees
// apart and centred on its line of flight, each a line shot from the landing point.
#include "card/card_db.hpp"
#include "combat/combat.hpp"

namespace kobrant {

void release_sparks(CombatCtx& ctx, const Projectile& shot) {
  const Carrier& carrier = *shot.carrier;
  const auto& spark = ctx.db.card(carrier.card).spark;
  if (!spark || spark->count <= 0) return;
  const Vec2 landed = shot.aim;
  // As far beyond the landing point as the launch point lies before it.
  const Vec2 beyond{checked_sub(checked_mul(landed.x, 2), carrier.from.x),
                    checked_sub(checked_mul(landed.y, 2), carrier.from.y)};
  const std::int32_t speed = checked_mul(spark->speed, ctx.calib.projectile_speed_to_subtiles_per_tick);
  for (std::int32_t k = 0; k < spark->count; ++k) {
    const std::int32_t angle = checked_mul(checked_sub(checked_mul(k, 2), spark->count - 1), 8);
    Projectile s;
    s.team = shot.team;
    s.pos = landed;
    s.target = shot.target;
    s.aim = bearing_point(landed, beyond, spark->range, angle, shot.team);
    s.speed = speed;
    s.damage = carrier.damage;
    s.crown_pct = spark->crown_pct;
    s.hits_air = spark->hits_air;
    s.hits_ground = spark->hits_ground;
    s.firer_card = shot.firer_card;
    s.firer = shot.firer;
    s.src_level = shot.src_level;
    s.bonus = carrier.bonus;
    s.bonus_crown = carrier.bonus_crown;
    Straight line;
    line.origin = landed;
    line.reach = spark->reach;
    line.only_enemies = spark->only_enemies;
    s.straight = std::move(line);
    // Each spark is tested where it is born, so a unit standing there takes every spark on the
    // landing tick; each test sees the hits of the sparks before it.
    straight_hits(ctx, s, landed);
    ctx.shots.push_back(std::move(s));
  }
}

}  // namespace kobrant
