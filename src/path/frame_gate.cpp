// What both frame-planned arms share: which slots walk this tick and toward what, the death
// slides they move instead, and the request a walking unit hands its planner.
#include "card/card_db.hpp"
#include "move/primitives.hpp"
#include "path/pathfinder.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"
#include "target/targeting.hpp"

namespace kobrant {

// The slot's next death-slide step, as an offset from where it stands, with the step's done flag.
std::pair<Vec2, bool> BattleState::frame_planned_slide(std::uint32_t slot) const {
  const Vec2 pos = ents.pos[slot];
  const auto r = move16402::radial_slide_step(pos, ents.death_slide_centre[slot], ents.death_slide_radius[slot], 4500);
  return {Vec2::checked_sub(r.pos, pos), r.done};
}

// Clears every death-slide field of each listed slot. phase_path calls it once after all slots
// have moved, so a slide that ends mid-loop is not cut short.
void BattleState::end_death_slides(std::span<const std::uint32_t> slots) {
  for (const std::uint32_t s : slots) {
    ents.death_slide_centre[s] = Vec2{};
    ents.death_slide_radius[s] = 0;
    ents.death_slide_until[s] = 0;
    ents.death_slide_end[s] = Vec2{};
  }
}

// Gives nullopt for every slot that does not walk this tick. A sliding slot instead has its slide
// step written into path_steps here.
std::optional<BattleState::FrameGoal> BattleState::frame_gate(std::uint32_t s) {
  if (!ents.alive[s] || ents.kind[s] != EntityKind::Troop) return std::nullopt;
  if (ents.mount_is_live(s)) return std::nullopt;
  // A traveller under ground moves by its tunnel step alone.
  if (ents.tunnel_dest[s]) return std::nullopt;
  // The unit is free when it has no knockback, no push and no hook.
  const bool free_to_slide = ents.knock_ms[s] <= 0 && !ents.push_active[s] && !ents.hooked_by[s];
  if (ents.death_slide_radius[s] > 0 && free_to_slide) {
    // A sliding member slides whatever its speed, deploy time or stun.
    const auto [step, ended] = frame_planned_slide(s);
    scratch.path_steps[s] = step;
    const std::uint32_t until = ents.death_slide_until[s];
    // An until of 0 sets no deadline. From 1 up, the slide ends at that tick even when it is not
    // done.
    if (ended || (until >= 1 && tick >= until)) scratch.slides_ended.push_back(s);
    return std::nullopt;
  }
  const CardDb& db = *combat_db();
  const AttackPhase phase = ents.attack_phase[s];
  // The calibration picks which attack phases hold the walker in place: every phase but Idle, or
  // Windup alone.
  const bool attack_holds =
      calib.attack_cycle == AttackCycle::ProgressCredit ? phase != AttackPhase::Idle : phase == AttackPhase::Windup;
  if (ents.speed[s] <= 0 || ents.deploy_ms[s] > 0 ||
      ents.held(db.buffs, s, calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero) ||
      !free_to_slide || attack_holds || ents.retarget_wait[s] > 0)
    return std::nullopt;
  std::optional<EntityId> goal = ents.target[s];
  // With no target or a dead one, the unit heads for a default tower, chosen with the lane_doomed
  // mask.
  if (!goal || !ents.is_live(*goal)) {
    TargetCtx ctx = TargetCtx::of(*this, db);
    ctx.lane_doomed = SlotMask{scratch.lane_doomed, nullptr};
    goal = default_tower(ctx, s);
  }
  if (!goal) return std::nullopt;
  const std::uint32_t g = goal->index;
  // A walker stops only where its attack can begin: the attack's own reach rule.
  const CardDef& card = db.card(ents.card[s]);
  const std::int32_t own = attack_own_radius(calib, card, ents.route_goal[s].has_value(), ents.radius[s]);
  const bool in_range = in_reach(calib, ents.pos[s], card.range, own, ents.pos[g], ents.radius[g]);
  // When in_range is true, phase_path clears the route and the unit does not walk.
  return FrameGoal{g, in_range};
}

// Every point of the request is in the mover's own frame, which is flipped for Red.
NavRequest nav_request(const BattleState& st, std::uint32_t s, std::uint32_t g, std::int32_t speed,
                       std::int32_t reach) {
  const Entities& e = st.ents;
  const CardDef& card = st.combat_db()->card(e.card[s]);
  const bool red = e.team[s] == Team::Red;
  const auto own = [&](Vec2 p) { return Arena::own_frame(st.arena.width, st.arena.height, red, p); };
  NavRequest r;
  // A non-troop goal becomes ignore. avoid_aim receives it as attacked, so that building does not
  // bar a side.
  if (e.kind[g] != EntityKind::Troop) r.ignore = EntityId{g, e.generation[g]};
  r.pos = own(e.pos[s]);
  r.target_pos = own(e.pos[g]);
  r.radius = e.radius[s];
  r.sight_range = card.sight_range;
  r.speed = speed;
  r.reach = reach;
  r.team = e.team[s];
  r.flying = e.flying[s];
  r.target_flying = e.flying[g];
  r.jumper = card.jump.has_value() ||
             (st.calib.hovering_water_rule == HoveringWaterRule::PricedWaterNoHop && card.hovering);
  return r;
}

// Red plans against obstacles_red, and every other team against obstacles.
PlanContext plan_context(const BattleState& st, Team team) {
  return PlanContext{st.arena, team == Team::Red ? st.path_rt.obstacles_red : st.path_rt.obstacles};
}

}  // namespace kobrant
