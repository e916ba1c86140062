// Board carries: a warping hero is carried straight at the unit it warps to, out of contact, at
// the step its run has grown to; on arrival it takes its strike and may attack at once.
#include <algorithm>

#include "card/card_db.hpp"
#include "fixed/ticks.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant::move16402 {

// Returns the first run of this id that has not arrived and whose target is still live, or
// nullptr; a run whose target has died stops carrying. The pointer points into st.warps.runs.
const WarpRun* carry_run_of(const BattleState& st, EntityId id) {
  for (const WarpRun& r : st.warps.runs)
    if (r.id == id && !r.arrived && st.ents.is_live(r.target)) return &r;
  return nullptr;
}

// Moves from toward dest by r.step, scaling the gap by step/d. For example, from (0,0) to
// (300,400) gives d=500, and a step of 100 ends at (60,80). A step that reaches or passes dest
// queues an arrival and snaps to dest.
Vec2 carry_end(std::uint32_t u, const WarpRun& r, Vec2 from, Vec2 dest, PassLists& lists) {
  const std::int32_t speed = r.step;
  const Vec2 gap = Vec2::checked_sub(dest, from);
  const std::int32_t d = sat_len(gap.x, gap.y);
  // speed < d holds only when d > 0, so the division never divides by zero. A zero gap with a
  // positive step counts as an arrival.
  if (speed > 0 && speed < d)
    return Vec2::checked_add(from, Vec2{checked_cast<std::int32_t>(std::int64_t{speed} * gap.x / d),
                                        checked_cast<std::int32_t>(std::int64_t{speed} * gap.y / d)});
  if (speed <= 0) return from;
  lists.arrivals.push_back(CarryArrival{u, r.target});
  return dest;
}

// Returns false without moving the unit when it has no live run or no running Warp effect.
bool carry_step(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  const EntityId id = st.ents.id_of(u);
  const WarpRun* r = carry_run_of(st, id);
  if (r == nullptr || st.run_effect<effect::Warp>(id) == nullptr) return false;
  const Vec2 from = v.bodies[u].pos;
  const Vec2 to = carry_end(u, *r, from, v.bodies[r->target.index].pos, v.lists);
  v.finish_facing(u, to);
  return true;
}

bool carry_moves(const BattleState& st, EntityId id) {
  const WarpRun* r = carry_run_of(st, id);
  // Like carry_step's check, but a run with a zero step stands, so it counts as not moving.
  return r != nullptr && r->step > 0 && st.run_effect<effect::Warp>(id) != nullptr;
}

// Applies queued arrivals after the movement. It marks the runs arrived, retargets the unit,
// applies the strike buff and replaces the unit's strike timer.
void land_carry_arrivals(BattleState& st, const PassLists& lists) {
  Entities& e = st.ents;
  const Calib& c = st.calib;
  for (const CarryArrival& a : lists.arrivals) {
    const std::uint32_t u = a.slot;
    const EntityId id = e.id_of(u);
    const auto* warp = st.run_effect<effect::Warp>(id);
    if (warp == nullptr) continue;
    for (WarpRun& r : st.warps.runs)
      if (r.id == id) r.arrived = true;
    e.target[u] = a.reached;
    st.put_run_buff(u, warp->strike);
    // The old strike is erased before the new one is pushed, so this leaves one strike per unit.
    std::erase_if(st.warps.strikes, [&](const StrikeRun& s) { return s.id == id; });
    st.warps.strikes.push_back(StrikeRun{id, checked_add(st.tick, ms_ticks(warp->strike.time_ms, c.tick_ms)), {}});
    if (!e.is_live(a.reached)) continue;
    const std::uint32_t t = a.reached.index;
    if (in_reach(c, e.pos[u], warp->instant_range, e.radius[u], e.pos[t], e.radius[t])) {
      const std::int32_t tick_ms = c.tick_ms;
      e.attack_phase[u] = AttackPhase::Windup;
      // The windup is one tick shorter than the card's hit speed, but never shorter than one tick.
      // For example, hit_speed 1200 with tick 100 gives 1100.
      e.attack_ms[u] = std::max(checked_sub(st.combat_db()->card(e.card[u]).hit_speed_ms, tick_ms), tick_ms);
    }
  }
}

}  // namespace kobrant::move16402
