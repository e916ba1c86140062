// The keep and drop tests of the Target phase's decision chain; each a pure function of the
// entity store and the calibration.
#include "card/card_db.hpp"
#include "target/targeting.hpp"

namespace kobrant {

bool walking_now(const Entities& ents, std::uint32_t slot) {
  return ents.attack_phase[slot] == AttackPhase::Idle && ents.deploy_ms[slot] <= 0 && ents.stun_ms[slot] <= 0 &&
         ents.knock_ms[slot] <= 0 && !ents.push_active[slot];
}

std::int32_t walking_own_radius(const Entities& ents, const Calib& calib, std::uint32_t slot, const CardDef& def) {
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
  return ents.radius[slot];
}

std::int32_t keep_own_radius(const Entities& ents, const Calib& calib, std::uint32_t slot, const CardDef& def) {
  if (calib.walking_keep_reach == WalkingKeepReach::Client15535WalkingReach && walking_now(ents, slot) &&
      ents.attack_ms[slot] == 0)
    return walking_own_radius(ents, calib, slot, def);
  return ents.radius[slot];
}

bool target_in_keep_reach(const TargetCtx& ctx, std::uint32_t h, std::uint32_t t) {
  if (ctx.calib.doomed_target_drop != DoomedTargetDrop::ProjectileAttackersWalkDrop) return true;
  if (ctx.ents.attack_phase[h] != AttackPhase::Idle) return true;
  return in_reach(ctx.calib, ctx.ents.pos[h], checked_add(ctx.def(h).range, ctx.calib.range_extension_to_keep_target),
                  ctx.ents.radius[h], ctx.ents.pos[t], ctx.ents.radius[t]);
}

bool keeps_locked_target(const TargetCtx& ctx, std::uint32_t h, EntityId t) {
  if (ctx.calib.doomed_drop_swing == DoomedDropSwing::Cancel) return false;
  if (!ctx.ents.is_live(t) || !ctx.doomed.has(t.index)) return false;
  TargetCtx clear = ctx;
  clear.doomed = SlotMask{};
  return can_target(clear, h, t.index, target_in_keep_reach(ctx, h, t.index));
}

bool holds_past_reach(const Entities& ents, const Calib& calib, std::uint32_t slot) {
  if (calib.projectile_hold_scope == ProjectileHoldScope::EveryTick || ents.kind[slot] != EntityKind::Troop) return true;
  if (calib.attack_cycle == AttackCycle::WindupLoadTime) return ents.attack_phase[slot] == AttackPhase::Windup;
  return ents.attack_phase[slot] != AttackPhase::Idle;
}

bool chase_pair(const Entities& ents, const Calib& calib, std::uint32_t h, std::uint32_t t) {
  return calib.chase_drop_range == ChaseDropRange::ClientSightMinus1000 && ents.kind[h] == EntityKind::Troop &&
         ents.kind[t] == EntityKind::Troop;
}

std::int32_t cancel_hit_extension(const Entities& ents, const Calib& calib, std::uint32_t h) {
  if (is_crown_tower(ents.kind[h]) && calib.tower_cancel_range.kind == TowerCancelRange::Kind::Beyond)
    return calib.tower_cancel_range.beyond;
  return calib.cancel_hit_from_long_distance_range;
}

}  // namespace kobrant
