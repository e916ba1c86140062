// Dashes of the move pass: a unit with a dash block stands its cooldown holding one goal cell,
// then moves at its dash speed out of contact and strikes a blow that lands after the sweep.
// A range dash moves in two half-steps a tick and stops as soon as its target is in range; a
// timed jump flies to its cell and strikes on a fixed tick.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path/grid16402.hpp"
#include "spell/push.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant::move16402 {

namespace {

std::int32_t floor_cell(std::int32_t v) {
  return v >= 0 ? v / path16402::kCell : -((-v + path16402::kCell - 1) / path16402::kCell);
}

std::optional<std::uint32_t> live_dash_target(const Entities& e, std::uint32_t u) {
  const auto& t = e.dash_target[u];
  if (t && e.is_live(*t)) return t->index;
  return std::nullopt;
}

void end_dash(const PassView& v, std::uint32_t u) {
  Entities& e = v.st.ents;
  e.dash_state[u] = DashState::None;
  e.dash_target[u].reset();
  v.lists.ended.push_back(u);
  v.bodies[u].collidable = true;
}

// Whether the dash may start now against the live target: the first sight decides whether the
// target is too near to dash at while it stays the target.
enum class Trigger { No, Stand, Start };
Trigger trigger(const PassView& v, std::uint32_t u, const DashDef& dd) {
  Entities& e = v.st.ents;
  const Calib& c = v.st.calib;
  if (e.deploy_ms[u] > 0 || v.attacking(u) || e.retarget_wait[u] >= 1) return Trigger::No;
  const auto& target = e.target[u];
  if (!target || !e.is_live(*target)) return Trigger::No;
  const std::uint32_t g = target->index;
  const std::int64_t near = std::int64_t{dd.min_range} + e.radius[u] + e.radius[g];
  const std::int64_t far = std::int64_t{dd.max_range} + e.radius[g];
  const std::int64_t d2 = dist2(e.pos[u], e.pos[g]);
  if (e.dash_target[u] != target) {
    e.dash_target[u] = target;
    e.dash_blocked[u] = d2 < near * near;
    if (d2 > far * far || e.dash_blocked[u]) return Trigger::No;
    return c.dash_first_sight_trigger == DashFirstSightTrigger::FirstSightTick ? Trigger::Start : Trigger::Stand;
  }
  return d2 <= far * far && !e.dash_blocked[u] ? Trigger::Start : Trigger::No;
}

// The goal cell's centre toward the dash target, native; the unit's own point without one.
Vec2 goal_cell(const PassView& v, std::uint32_t u) {
  const Entities& e = v.st.ents;
  const Vec2 me = v.bodies[u].pos;
  const auto t = live_dash_target(e, u);
  if (!t) return me;
  return dash_goal_native(me, native_of(e.pos[*t]), checked_add(e.radius[u], e.radius[*t]) / 18);
}

void dash_step(const PassView& v, std::uint32_t u, const CardDef& d, const DashDef& dd) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  const Calib& c = st.calib;
  const Vec2 from = v.bodies[u].pos;
  const Vec2 goal = native_of(e.dash_goal[u]);
  Vec2 to = from;
  bool ends = false;
  bool stops = false;  // stands where it struck: the water test applies
  const auto blow = [&](bool live, EntityId target) { v.lists.blows.push_back(DashBlow{u, live, target, subtiles_of(to)}); };
  if (dd.constant_time_ms) {
    const Reached r = step_toward_reached(from, goal, dd.speed);
    to = r.pos;
    if (r.reached) e.dash_goal[u] = subtiles_of(to);
    const std::uint32_t blow_tick = checked_add(e.dash_mark[u], static_cast<std::uint32_t>(*dd.constant_time_ms / std::max(c.tick_ms, 1)));
    if (st.tick == blow_tick) {
      const auto t = live_dash_target(e, u);
      blow(t.has_value(), e.dash_target[u].value_or(EntityId{}));
      stops = c.timed_jump_blow_stop == TimedJumpBlowStop::Client15535StopsAtBlow;
    }
    ends = st.tick >= checked_add(blow_tick, 4u);
  } else if (const auto t = live_dash_target(e, u); !t) {
    ends = true;
  } else {
    const Vec2 tp = c.dash_range_target_point == DashRangeTargetPoint::StartOfTick ? e.pos[*t]
                                                                                    : subtiles_of(v.bodies[*t].pos);
    const auto in_range = [&](Vec2 p) { return in_reach(c, subtiles_of(p), d.range, e.radius[u], tp, e.radius[*t]); };
    for (int half = 0; half < 2 && !ends; ++half) {
      const Reached r = step_toward_reached(to, goal, dd.speed / 2);
      to = r.pos;
      if (in_range(to)) {
        blow(true, *e.dash_target[u]);
        ends = true;
      } else if (r.reached) {
        ends = true;
      }
    }
  }
  if ((ends || stops) && !e.flying[u]) {
    const Vec2 at = subtiles_of(to);
    if ((st.arena.bits_at(at) & st.arena.bit_water) != 0) {
      if (const auto land = nearest_land_grid(st.arena, at)) to = native_of(*land);
    }
  }
  // A jump that stops at its blow holds where it stands, on land when it struck over water, to
  // its end: a goal left in the water would walk it back in.
  if (stops) e.dash_goal[u] = subtiles_of(to);
  v.finish_facing(u, to);
  if (ends) end_dash(v, u);
}

}  // namespace

Vec2 dash_goal_native(Vec2 from, Vec2 target, std::int32_t dist) {
  const Vec2 p = point_toward(from, target, dist);
  return jump16402::cell_centre(floor_cell(p.x), floor_cell(p.y));
}

void stop_dash(const PassView& v, std::uint32_t u) {
  Entities& e = v.st.ents;
  if (e.dash_state[u] == DashState::Dashing) v.lists.ended.push_back(u);
  e.dash_state[u] = DashState::None;
}

DashTurn dash_block(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  // A champion's chain comes first.
  if (!st.chains.empty()) {
    if (const auto turn = chain_block(v, u)) return *turn;
  }
  DashTurn out;
  Entities& e = st.ents;
  const Calib& c = st.calib;
  const CardDef& d = v.def(u);
  if (!d.dash || c.dash_attack != DashAttack::ClientDash) return out;
  const DashDef& dd = *d.dash;
  if (e.dash_state[u] == DashState::None) {
    const Trigger t = trigger(v, u, dd);
    if (t == Trigger::Stand) out.stand = true;
    if (t != Trigger::Start) return out;
    e.dash_state[u] = DashState::Standing;
    const std::uint32_t wait = static_cast<std::uint32_t>(std::max(dd.cooldown_ms / std::max(c.tick_ms, 1), 1));
    e.dash_mark[u] = checked_sub(checked_add(st.tick, wait), 1u);
  }
  if (e.dash_state[u] == DashState::Standing) {
    if (st.tick < e.dash_mark[u]) {
      out.stand = true;
      out.face = goal_cell(v, u);
      return out;
    }
    e.dash_goal[u] = subtiles_of(goal_cell(v, u));
    e.dash_state[u] = DashState::Dashing;
    e.dash_mark[u] = st.tick;
    if (dd.immune_ms) e.dash_immune_until[u] = UINT32_MAX;
    v.bodies[u].collidable = false;
    e.route[u].clear();
    e.route_goal[u].reset();
    e.seg_dir[u] = Vec2{};
    if (!dd.constant_time_ms) {
      // A range dash takes its first step on the next tick.
      st.scratch.walk_step[u] = 0;
      v.finish(u, v.bodies[u].pos);
      out.done = true;
      return out;
    }
  }
  dash_step(v, u, d, dd);
  out.done = true;
  return out;
}

void after_sweep(BattleState& st, PassLists& lists) {
  Entities& e = st.ents;
  const CardDb* cdb = st.combat_db();
  if (cdb == nullptr) return;
  const CardDb& db = *cdb;
  const Calib& c = st.calib;
  if (c.jump_landing_scope == JumpLandingScope::Client15535WholeTick) {
    // Out of the first updates' bodies for the rest of the tick.
    for (const std::uint32_t u : lists.landed) e.landed_at[u] = checked_add(st.tick, 1u);
  }
  for (const DashBlow& b : lists.blows) {
    const CardDef& d = db.card(e.card[b.slot]);
    // A blow that met its target counts toward an evolved uppercut, as a hit of the Attack phase does.
    if (b.live && d.evo && d.evo->uppercut) st.count_uppercut(b.slot, b.target, *d.evo->uppercut);
    if (!d.dash) continue;
    const DashDef& dd = *d.dash;
    const auto pct = level_multiplier(db, e.card[b.slot], e.level[b.slot]);
    if (!pct) internal_failure("a dashing unit's level has no multiplier: " + pct.error());
    const std::int32_t damage = checked_cast<std::int32_t>(checked_mul(std::int64_t{dd.damage}, std::int64_t{*pct}) / 100);
    if (dd.radius) {
      const Team side = e.team[b.slot];
      splash(e, st.grid, side, b.at, *dd.radius, d.attacks_air, d.attacks_ground, damage, d.crown_tower_damage_percent,
             c.crown_rounding, st.dmg, st.scratch.splash_victims);
      if (c.dash_pushback == DashPushback::ClientLadderFromLanding && dd.pushback_raw) {
        for (const std::uint32_t s : st.scratch.splash_victims) {
          if (e.team[s] == side || e.hp[s] < 1) continue;
          spell::push_from(st, side, s, b.at, checked_mul(*dd.pushback_raw, 18), 0, false, st.effects.knocks);
        }
      }
    } else if (e.is_live(b.target)) {
      const std::uint32_t t = b.target.index;
      const std::int32_t amount =
          is_crown_tower(e.kind[t]) ? crown_share(c.crown_rounding, damage, d.crown_tower_damage_percent) : damage;
      st.dmg.hits.push_back(Hit{b.target, amount, false, false});
    }
  }
  land_chain_hits(st, lists);
  land_carry_arrivals(st, lists);
  for (const std::uint32_t u : lists.ended) {
    const CardDef& d = db.card(e.card[u]);
    e.attack_phase[u] = AttackPhase::Idle;
    e.attack_ms[u] = 0;
    e.attack_load_ms[u] = std::max(d.load_time_ms, 0);
    e.target_locked[u] = false;
    const std::int32_t tick_ms = std::max(c.tick_ms, 1);
    e.dash_immune_until[u] =
        d.dash && d.dash->immune_ms ? checked_add(st.tick, static_cast<std::uint32_t>(*d.dash->immune_ms / tick_ms)) : 0;
  }
}

}  // namespace kobrant::move16402
