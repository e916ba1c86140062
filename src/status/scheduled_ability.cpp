// When a pressed ability may start: its hero has landed, is not stunned, not held still by a
// buff and not in the middle of a dash, unless that dash is as good as over.
#include <algorithm>

#include "card/card_db.hpp"
#include "fixed/geometry.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

// A unit that is not jumping is never mid-jump, and a jumping one with no route, no jump
// definition or no positive speed always counts as mid-jump. Otherwise the distance to the route's
// last point, taken on coordinates divided by 18, decides it: with speed 10, a distance of 35
// gives q = 25 and 25 / 10 = 2, so still mid-jump, while 29 gives q = 19 and 1, so landed; in
// effect it lands once fewer than three speed steps remain.
bool BattleState::mid_jump(std::uint32_t slot) const {
  if (!ents.jumping[slot]) return false;
  const auto& route = ents.route[slot];
  const auto& jump = def_of(ents.card[slot]).jump;
  if (route.empty() || !jump || jump->speed <= 0) return true;
  const Vec2 to = route[route.size() - 1];
  const std::int64_t dx = (std::int64_t{to.x} - ents.pos[slot].x) / 18;
  const std::int64_t dy = (std::int64_t{to.y} - ents.pos[slot].y) / 18;
  const std::int64_t d = isqrt(checked_add(checked_mul(dx, dx), checked_mul(dy, dy)));
  const std::int64_t q = std::min<std::int64_t>(std::max<std::int64_t>(d - jump->speed, 0), 46340);
  return q / jump->speed > 1;
}

// This is the per-slot test fire_scheduled applies to an unstarted ability; dash_ended is the list
// scheduled_ability_filter built for this tick.
bool BattleState::hero_may_start(std::uint32_t slot, std::span<const EntityId> dash_ended) const {
  if (ents.deploy_ms[slot] > 0 || mid_jump(slot) || ents.stun_ms[slot] > 0) return false;
  if (ents.dash_state[slot] != DashState::None &&
      std::find(dash_ended.begin(), dash_ended.end(), ents.id_of(slot)) == dash_ended.end())
    return false;
  const auto& buffs = db().buffs;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const std::uint16_t id = ents.buffs[std::size_t{slot} * kBuffSlotsPerUnit + k].id;
    // Buff ids count from 1 into the database's buff table: 0 is an empty slot, an id past the
    // table is skipped, and a speed change of -100 percent or less holds the hero still.
    if (id != 0 && std::size_t{id} - 1 < buffs.size() && buffs[std::size_t{id} - 1].speed_pct <= -100) return false;
  }
  return true;
}

namespace {

// Whether the dashing hero's dash counts as ended: it reaches its goal, or has its target in
// attack range, within two half-speed steps.
bool dash_done(const BattleState& st, std::uint32_t s, const CardDef& card, const DashDef& dash) {
  // A fixed-time dash ends a whole number of ticks after its mark, plus 4: with 500 ms at 50 ms a
  // tick and a mark at tick 100, it counts as ended from tick 114.
  if (dash.constant_time_ms) {
    const std::int64_t end = checked_add(checked_add(std::int64_t{st.ents.dash_mark[s]},
                                                     std::int64_t{*dash.constant_time_ms / std::max(st.calib.tick_ms, 1)}),
                                         std::int64_t{4});
    return std::int64_t{st.tick} >= end;
  }
  const auto& target = st.ents.dash_target[s];
  // A dash whose target is gone or was never set counts as ended.
  if (!target || !st.ents.is_live(*target)) return true;
  const Vec2 goal{st.ents.dash_goal[s].x / 18, st.ents.dash_goal[s].y / 18};
  Vec2 at{st.ents.pos[s].x / 18, st.ents.pos[s].y / 18};
  const std::uint32_t t = target->index;
  // Both steps use the divided coordinates, and each stepped point is scaled back up before the
  // range test, so that test sees positions rounded down.
  for (int step = 0; step < 2; ++step) {
    const auto moved = move16402::step_toward_reached(at, goal, dash.speed / 2);
    if (moved.reached) return true;
    at = moved.pos;
    const Vec2 from{checked_mul(at.x, 18), checked_mul(at.y, 18)};
    if (within_range(st.calib.add_character_range_to_radius, st.calib.attack_range_rule, from, card.range,
                     st.ents.radius[s], st.ents.pos[t], st.ents.radius[t]))
      return true;
  }
  return false;
}

}  // namespace

// Only unstarted abilities of live heroes that are dashing right now are checked; a hero with two
// such abilities can appear twice, which the find in hero_may_start does not mind.
std::vector<EntityId> BattleState::scheduled_ability_filter() const {
  std::vector<EntityId> out;
  for (const Scheduled& e : scheduled) {
    const auto* a = std::get_if<AbilityAction>(&e.action);
    if (a == nullptr || a->started || !ents.is_live(a->hero)) continue;
    const std::uint32_t s = a->hero.index;
    if (ents.dash_state[s] != DashState::Dashing) continue;
    const CardDef& card = def_of(ents.card[s]);
    if (card.dash && dash_done(*this, s, card, *card.dash)) out.push_back(a->hero);
  }
  return out;
}

}  // namespace kobrant
