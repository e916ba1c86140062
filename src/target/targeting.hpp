#pragma once
// The targeting decisions' building blocks: the sight scan and its preference key, the distance
// tests the scan and the keep chain share, the keep and drop tests, and the default tower.
#include <cstdint>
#include <optional>
#include <vector>

#include "target/target_ctx.hpp"

namespace kobrant {

// Compared lexicographically, smaller first; tail as unsigned.
struct TargetKey {
  bool deprioritized = false;
  std::int64_t rank = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t tail = 0;
  friend auto operator<=>(const TargetKey&, const TargetKey&) = default;
};

// rank, x, y and tail of a candidate c seen by the scanner s.
TargetKey target_key(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c);

std::optional<EntityId> scan(const TargetCtx& ctx, std::uint32_t s, std::vector<std::uint32_t>& list);
std::optional<EntityId> scan_with(const TargetCtx& ctx, std::uint32_t s, std::vector<std::uint32_t>& list,
                                  std::optional<EntityId> dropped, bool after_drop);
// Whether the scan of s may pick the enemy c found within its query radius: the tests scan_with
// puts to every candidate, each pure.
bool scan_admits(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c, std::optional<EntityId> dropped,
                 bool after_drop);
// The radius of the grid query of s's sight scan.
std::int32_t scan_radius(const TargetCtx& ctx, std::uint32_t s);

// The sight reach of an attacker of the given sight, crown tower or not, to a candidate of kind kc.
[[gnu::always_inline]] inline std::int32_t sight_reach_to(const TargetCtx& ctx, std::int32_t sight, bool tower_a,
                                                          EntityKind kc) {
  std::int32_t reach = sight;
  const bool tower_c = is_crown_tower(kc);
  const bool extra = ctx.towers_see_units_farther ? tower_a && !tower_c : tower_c && !tower_a;
  if (extra) reach = checked_add(reach, ctx.calib.extra_sight_range_to_crown_towers);
  if (kc == EntityKind::Building) reach = checked_add(reach, ctx.calib.extra_sight_range_to_building);
  return reach;
}

// adef is the attacker's row.
inline std::int32_t sight_reach(const TargetCtx& ctx, std::uint32_t a, const CardDef& adef, std::uint32_t c) {
  if (c >= ctx.slots) column_index_failure(c, ctx.slots);
  return sight_reach_to(ctx, adef.sight_range, is_crown_tower(ctx.kind[a]), ctx.kind[c]);
}
inline std::int32_t sight_reach(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c) {
  return sight_reach(ctx, a, ctx.def(a), c);
}

// adef is the attacker's row.
inline bool inside_minimum_range(const TargetCtx& ctx, std::uint32_t a, const CardDef& adef, std::uint32_t c) {
  const std::int32_t min = adef.minimum_range;
  if (min < 1 || ctx.calib.minimum_range == MinimumRange::NotRead) return false;
  if (c >= ctx.slots) column_index_failure(c, ctx.slots);
  const std::int64_t edge = std::int64_t{ctx.radius[a]} + ctx.radius[c] + min;
  return dist2(ctx.pos[a], ctx.pos[c]) < square64(edge);
}

inline std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

inline std::int64_t chase_measure(ChaseDropMeasure arm, std::int64_t dx, std::int64_t dy) {
  return arm == ChaseDropMeasure::MaxAbs ? std::max(abs64(dx), abs64(dy)) : abs64(dy);
}

// hdef is the holder's row, which every caller has at hand.
[[gnu::always_inline]] inline bool past_chase_limit(const TargetCtx& ctx, std::uint32_t h, const CardDef& hdef,
                                                    std::uint32_t t) {
  if (h >= ctx.slots || t >= ctx.slots) column_index_failure(std::max(h, t), ctx.slots);
  const Vec2 hp = ctx.pos[h];
  const Vec2 tp = ctx.pos[t];
  const std::int64_t m = chase_measure(ctx.calib.chase_drop_measure, std::int64_t{tp.x} - hp.x,
                                       std::int64_t{tp.y} - hp.y);
  const std::int64_t limit = std::int64_t{hdef.sight_range} + ctx.radius[h] + ctx.radius[t] - 18000;
  return m > limit;
}
inline bool past_chase_limit(const TargetCtx& ctx, std::uint32_t h, std::uint32_t t) {
  return past_chase_limit(ctx, h, ctx.def(h), t);
}

bool walks_away(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c);

// The small keep and drop tests run for every deciding unit every tick: defined here so they
// inline.
inline bool walking_now(const Entities& ents, std::uint32_t slot) {
  return ents.attack_phase[slot] == AttackPhase::Idle && ents.deploy_ms[slot] <= 0 && ents.stun_ms[slot] <= 0 &&
         ents.knock_ms[slot] <= 0 && !ents.push_active[slot];
}

// The own radius in a reach: the unit's radius, but while it walks the calibration
// (targeting.VARIABLE_DAMAGE_WALK_REACH) leaves it out for some rows. The one home of that rule:
// the reach tests count as walking a unit that holds a route goal (the Target phase's wait rules,
// the sequential strike pass, the move pass's replan gate), attack_own_radius narrows that to
// the progress-credit attack, and keep_own_radius to a walking holder with no swing under way.
inline std::int32_t walking_own_radius(const Calib& calib, const CardDef& def, bool walking, std::int32_t radius) {
  if (!walking) return radius;
  switch (calib.variable_damage_walk_reach) {
    case VariableDamageWalkReach::RangePlusBothRadii:
      break;
    case VariableDamageWalkReach::Client16402NoOwnRadiusWalking:
      if (def.variable_damage && def.flying_height > 0) return 0;
      break;
    case VariableDamageWalkReach::Client15535NoOwnRadiusWalkingEveryRow:
      if (def.variable_damage || def.combo) return 0;
      break;
  }
  return radius;
}

// The own radius in the reach from which a unit's attack begins: a walker's reach while it has a
// route goal, under the progress-credit cycle only (the windup cycle's reach counts the whole
// radius). The frame walk stops by this same rule, or a walker whose reach is the shorter one
// would stand where its attack never begins.
inline std::int32_t attack_own_radius(const Calib& calib, const CardDef& def, bool route_goal, std::int32_t radius) {
  return walking_own_radius(calib, def, route_goal && calib.attack_cycle == AttackCycle::ProgressCredit, radius);
}

// The own radius a walk aims its goal by (range plus this): the walking own radius where the reach
// test counts it, none without radii or under the target-radius rule. Counting the whole radius
// there, the walk would stop that much too far out and stand for good.
inline std::int32_t counted_own_radius(const Calib& calib, const CardDef& def, std::int32_t radius) {
  return calib.add_character_range_to_radius && calib.attack_range_rule == AttackRangeRule::RangePlusBothRadii
             ? walking_own_radius(calib, def, true, radius)
             : 0;
}

inline std::int32_t keep_own_radius(const Entities& ents, const Calib& calib, std::uint32_t slot, const CardDef& def) {
  const bool walking = calib.walking_keep_reach == WalkingKeepReach::Client15535WalkingReach &&
                       walking_now(ents, slot) && ents.attack_ms[slot] == 0;
  return walking_own_radius(calib, def, walking, ents.radius[slot]);
}

inline bool target_in_keep_reach(const TargetCtx& ctx, std::uint32_t h, std::uint32_t t) {
  if (ctx.calib.doomed_target_drop != DoomedTargetDrop::ProjectileAttackersWalkDrop) return true;
  if (ctx.ents.attack_phase[h] != AttackPhase::Idle) return true;
  return in_reach(ctx.calib, ctx.ents.pos[h], checked_add(ctx.def(h).range, ctx.calib.range_extension_to_keep_target),
                  ctx.ents.radius[h], ctx.ents.pos[t], ctx.ents.radius[t]);
}

inline bool holds_past_reach(const Entities& ents, const Calib& calib, std::uint32_t slot) {
  if (calib.projectile_hold_scope == ProjectileHoldScope::EveryTick || ents.kind[slot] != EntityKind::Troop) return true;
  if (calib.attack_cycle == AttackCycle::WindupLoadTime) return ents.attack_phase[slot] == AttackPhase::Windup;
  return ents.attack_phase[slot] != AttackPhase::Idle;
}

// h and t are slots of the view: a deciding unit and a live target.
inline bool chase_pair(const TargetCtx& ctx, std::uint32_t h, std::uint32_t t) {
  return ctx.calib.chase_drop_range == ChaseDropRange::ClientSightMinus1000 && ctx.kind[h] == EntityKind::Troop &&
         ctx.kind[t] == EntityKind::Troop;
}

bool keeps_locked_target(const TargetCtx& ctx, std::uint32_t h, EntityId t);
std::int32_t cancel_hit_extension(const Entities& ents, const Calib& calib, std::uint32_t h);

// The tower a targetless unit heads for, or none.
std::optional<EntityId> default_tower(const TargetCtx& ctx, std::uint32_t u);
// The handle when it names a live tower that the doomed-lane rule does not take from the unit.
std::optional<EntityId> target_handle_alive(const TargetCtx& ctx, std::optional<EntityId> handle, std::uint32_t u);

}  // namespace kobrant
