// Hiding buildings: every decision reads the old states, then all are written, so no building
// sees another's new state in the same tick.
#include "card/card_db.hpp"
#include "combat/row_marks.hpp"
#include "target/targeting.hpp"

namespace kobrant {

namespace {

// The query radius adds the larger of range and sight, both extra sight ranges with negatives
// counted as 0, and the grid's largest radius, so every unit whose edge could be in reach is a
// candidate. The reach tested is the bare range only under the attack-range trigger and
// sight_reach otherwise; list is the caller's buffer and is overwritten.
bool enemy_in_wake_range(const TargetCtx& ctx, std::uint32_t b, std::vector<std::uint32_t>& list) {
  const Entities& e = ctx.ents;
  const CardDef& def = ctx.def(b);
  const std::int32_t extra = checked_add(std::max(ctx.calib.extra_sight_range_to_crown_towers, 0),
                                         std::max(ctx.calib.extra_sight_range_to_building, 0));
  const std::int32_t radius =
      checked_add(checked_add(std::max(def.range, def.sight_range), extra), ctx.grid.max_radius());
  ctx.grid.query(e.pos, e.pos[b], radius, list);
  for (const std::uint32_t c : list) {
    if (!can_target(ctx, b, c, false)) continue;
    const std::int32_t reach =
        ctx.calib.hide_rise_trigger == HideRiseTrigger::EnemyInAttackRange ? def.range : sight_reach(ctx, b, def, c);
    if (in_reach(ctx.calib, e.pos[b], reach, e.radius[b], e.pos[c], e.radius[c])) return true;
  }
  return false;
}

// One building's next state, held until every decision is made.
struct HideStep {
  std::uint32_t slot;
  HideState state;
  std::int32_t ms;
};

}  // namespace

// Nothing runs without the card database or a live row carrying the hide mark, and only alive,
// fully deployed buildings with a hide definition are stepped.
void BattleState::hide_pass(std::vector<std::uint32_t>& list) {
  if (!cards || !cards->db || !(live_row_marks(*this) & row_marks::kHide)) return;
  const CardDb& cdb = *cards->db;
  const std::int32_t t = calib.tick_ms;
  const bool surface = calib.hide_rise_law == HideRiseLaw::Client16402SurfaceAttacking;
  auto& steps = scratch.hide_steps;
  steps.clear();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto deploy_ms = ents.deploy_ms.view(n);
  const auto kind = ents.kind.view(n);
  // Most boards hold no hiding building: the view is made for the first one found.
  std::optional<TargetCtx> view;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (kind[s] != EntityKind::Building || !alive[s] || deploy_ms[s] > 0) continue;
    const CardDef& def = cdb.card(ents.card[s]);
    if (!def.hide) continue;
    if (!view) view.emplace(TargetCtx::of(*this, cdb));
    const TargetCtx& ctx = *view;
    // Under the surface law there is no rise time, and a rising building comes up on its next
    // pass. The delay then counts post-kill wait ticks, at least 1, so 3 ticks of 100 ms give 300
    // ms.
    const std::int32_t rise = surface ? 0 : def.hide->up_time_ms;
    const std::int32_t delay = surface && calib.hide_delay_meaning == HideDelayMeaning::IdleTimeWithoutTarget
                                   ? checked_mul(std::max(calib.post_kill_wait_ticks, 1), t)
                                   : def.hide->hide_time_ms;
    HideStep step{s, ents.hide[s], ents.hide_ms[s]};
    switch (ents.hide[s]) {
      case HideState::Up: {
        const std::int32_t left = checked_sub(ents.hide_ms[s], t);
        const auto& target = ents.target[s];
        const bool holds = live_handle(ents, target) && (surface || ents.hp[target->index] > 0);
        // Under the time-since-last-shot rule the clock counts down and the building hides only
        // once it passes below zero: 100 ms at a 100 ms tick stays Up at 0, then hides the tick
        // after.
        if (calib.hide_delay_meaning == HideDelayMeaning::TimeSinceLastShot) {
          step = {s, left < 0 ? HideState::Hidden : HideState::Up, std::max(left, 0)};
        } else if (holds) {
          step = {s, HideState::Up, delay};
        } else if (left <= 0) {
          // When the clock runs out the building hides, except that under the surface law an enemy
          // still in wake range keeps it Up with the clock at 0.
          step = !surface || !enemy_in_wake_range(ctx, s, list) ? HideStep{s, HideState::Hidden, 0}
                                                                  : HideStep{s, HideState::Up, 0};
        } else {
          step = {s, HideState::Up, left};
        }
        break;
      }
      case HideState::Hidden:
        if (enemy_in_wake_range(ctx, s, list)) step = {s, HideState::Rising, rise};
        break;
      // Rising counts down and arrives Up with a fresh delay.
      case HideState::Rising: {
        const std::int32_t left = checked_sub(ents.hide_ms[s], t);
        step = surface || left <= 0 ? HideStep{s, HideState::Up, delay} : HideStep{s, HideState::Rising, left};
        break;
      }
    }
    steps.push_back({step.slot, static_cast<std::uint8_t>(step.state), step.ms});
  }
  for (const auto& [s, state, ms] : steps) {
    const auto next = static_cast<HideState>(state);
    // An evolved building sends out its ring as it leaves the ground, once per surfacing.
    if (next != HideState::Hidden && ents.hide[s] == HideState::Hidden) {
      const CardDef& def = cdb.card(ents.card[s]);
      if (def.evo && def.evo->ring)
        evo.rings.push_back(RingRun{ents.id_of(s), ents.team[s], ents.card[s], ents.level[s], ents.pos[s], tick, {}});
    }
    ents.hide[s] = next;
    ents.hide_ms[s] = ms;
  }
  steps.clear();
}

}  // namespace kobrant
