/*
 * Turns a raw projectile object into a RangeShotDef. Distances go through x18, and each optional
 * setting that is absent or not positive leaves its feature off or at zero.
 */
#include "card/block_builders.hpp"
#include "card/subtiles.hpp"

namespace kobrant {

std::optional<RangeShotDef> range_shot_of(const RawProjectileObj& o) {
  // There is no shot at all without both a positive range and a positive radius. For example,
  // range 6500 with the radius absent gives none, while range 6500 with radius 1000 gives range
  // 117000 and reach 18000.
  if (o.projectile_range_milli.value_or(0) <= 0 || o.projectile_radius_milli.value_or(0) <= 0) return std::nullopt;
  RangeShotDef d;
  d.range = x18(*o.projectile_range_milli);
  d.reach = x18(*o.projectile_radius_milli);
  d.hits_air = o.aoe_to_air.value_or(false);
  d.hits_ground = o.aoe_to_ground.value_or(false);
  d.only_enemies = o.only_enemies.value_or(false);
  if (o.pushback_milli.value_or(0) > 0) d.knockback = KnockbackDef{x18(*o.pushback_milli), o.pushback_all.value_or(false)};
  if (o.pingpong_visual_time_ms.value_or(0) > 0) d.pingpong_ms = *o.pingpong_visual_time_ms;
  d.check_collisions = o.check_collisions.value_or(false);
  const std::int32_t extra = o.projectile_start_extra_radius_milli.value_or(0);
  d.start_extra = extra > 0 ? x18(extra) : 0;
  d.random_delay_ms = o.random_delay_ms.value_or(0) > 0 ? *o.random_delay_ms : 0;
  return d;
}

}  // namespace kobrant
