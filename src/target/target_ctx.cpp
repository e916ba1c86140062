// The candidate filter: cheapest column tests first, the card row only for what is left.
#include "target/target_ctx.hpp"

#include <algorithm>

#include "card/card_db.hpp"

namespace kobrant {

const CardDef& TargetCtx::def(std::uint32_t slot) const { return db.card(ents.card[slot]); }

TargetCtx TargetCtx::of(const BattleState& st, const CardDb& db) {
  return TargetCtx{{}, {}, {}, {}, st.ents, st.grid, db, st.arena, st.calib, st.towers, st.tick,
                   st.king_active, st.tower_sight_reading == TowerSightReading::TowersSeeUnitsFarther};
}

bool slot_listed(std::optional<std::span<const std::uint32_t>> slots, std::uint32_t s) {
  return !slots || std::find(slots->begin(), slots->end(), s) != slots->end();
}

bool is_crown_tower(EntityKind k) { return k == EntityKind::KingTower || k == EntityKind::PrincessTower; }

bool in_reach(const Calib& calib, Vec2 a, std::int32_t reach, std::int32_t ra, Vec2 b, std::int32_t rb) {
  return within_range(calib.add_character_range_to_radius, calib.attack_range_rule, a, reach, ra, b, rb);
}

bool hidden_from_targeting(const TargetCtx& ctx, std::uint32_t c) {
  switch (ctx.ents.hide[c]) {
    case HideState::Hidden:
      return true;
    case HideState::Rising:
      return ctx.calib.hide_rise_law == HideRiseLaw::Client16402SurfaceAttacking ||
             !ctx.calib.hide_targetable_while_rising;
    case HideState::Up:
      break;
  }
  return false;
}

bool invisible_at(std::int32_t tick_ms, Invisibility arm, const CardDb& db, const Entities& ents, std::uint32_t now,
                  std::uint32_t slot) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const std::uint16_t id = ents.buff(slot, k).id;
    if (id != 0 && std::size_t{id} - 1 < db.buffs.size() && db.buffs[std::size_t{id} - 1].invisible) return true;
  }
  if (arm == Invisibility::NotRead) return false;
  const auto& idle = db.card(ents.card[slot]).invisible_when_idle;
  if (!idle) return false;
  const std::uint32_t from = ents.reveal_from[slot];
  if (from == 0) return true;
  const std::int64_t window = std::int64_t{*idle} / std::max(tick_ms, 1);
  const std::int64_t end = std::int64_t{from} + window + 5;
  return !(std::int64_t{from} <= std::int64_t{now} && std::int64_t{now} < end);
}

bool drops_when_doomed(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c, bool in_keep_reach) {
  const DoomedTargetDrop arm = ctx.calib.doomed_target_drop;
  if (arm == DoomedTargetDrop::Keep) return false;
  if (!ctx.def(a).projectile) return false;
  const auto& fired = ctx.ents.fired_at[a];
  if (!(fired && fired->index == c && fired->generation == ctx.ents.generation[c])) return true;
  if (in_keep_reach) return false;
  return arm != DoomedTargetDrop::ProjectileAttackers;
}

bool walker_refuses_doomed_princess(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c) {
  return ctx.calib.doomed_lane_tower == DoomedLaneTower::WalkersTakeKing &&
         ctx.ents.kind[c] == EntityKind::PrincessTower && ctx.ents.kind[a] == EntityKind::Troop &&
         ctx.ents.attack_phase[a] == AttackPhase::Idle && ctx.doomed.has(c);
}

bool can_target(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c, bool in_keep_reach) {
  const Entities& e = ctx.ents;
  const Calib& calib = ctx.calib;
  if (!e.alive[c] || e.team[c] == e.team[a] || e.hp[c] < 1) return false;
  if (hidden_from_targeting(ctx, c)) return false;
  if (invisible_at(calib.tick_ms, calib.invisibility, ctx.db, e, ctx.now, c)) return false;
  if (calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable && e.tunnel_dest[c]) return false;
  if (calib.rider_targetable == RiderTargetable::UntargetableImmune && e.mount_is_live(c)) return false;
  if (calib.formation_stagger_wait == FormationStaggerWait::Client16402 && e.stagger_ms[c] > 0) return false;
  if (e.acquirable_from[c] > ctx.now) return false;
  if (ctx.doomed.has(c) && drops_when_doomed(ctx, a, c, in_keep_reach)) return false;
  if (walker_refuses_doomed_princess(ctx, a, c)) return false;
  const CardDef& def = ctx.def(a);
  if (def.target_only_buildings && e.kind[c] == EntityKind::Troop) return false;
  if (def.target_only_troops && e.kind[c] != EntityKind::Troop) return false;
  if (calib.leaping_unit_targetability == LeapingUnitTargetability::Airborne && e.jumping[c]) return def.attacks_air;
  const bool air = (calib.slap_flight_targetability == SlapFlightTargetability::Client15535Airborne &&
                    ctx.slap_air.has(c)) ||
                   e.in_air(c);
  return air ? def.attacks_air : def.attacks_ground;
}

}  // namespace kobrant
