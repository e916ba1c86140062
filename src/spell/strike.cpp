/*
 * Carries out one due strike of a striking area, choosing its targets around the area's point.
 * strike picks the eligible unit ranked highest by hit points and fires a projectile at it.
 * catch_strike picks the unit with the most hit points plus shield and buffs it, and may ground
 * it. laser gives every selected unit the buff of the tier its count falls in. strike and
 * catch_strike add their pick to the area's sorted struck list, so each unit is picked at most
 * once per area. selector_candidates fills the pass's shared picks buffer, which each call
 * overwrites.
 */
#include "spell/strike.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "spell/sorted_ids.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant::spell {

namespace {

// The edge test of a strike, on the millitile grid.
bool within(Vec2 u, Vec2 at, std::int64_t reach) {
  // Both points are brought to the millitile grid before the difference is taken, so the reach
  // must also be in millitiles.
  const std::int64_t dx = u.x / 18 - at.x / 18, dy = u.y / 18 - at.y / 18;
  return reach * reach >= dx * dx + dy * dy;
}

}  // namespace

// Negative limits are skipped. For example, with limits {2, 5}, a count of 3 gives tier 1 and a
// count of 6 gives 2, which is one past the list.
std::size_t tier_of(std::span<const std::int32_t> limits, std::size_t n) {
  for (std::size_t i = 0; i < limits.size(); ++i)
    if (limits[i] >= 0 && static_cast<std::size_t>(limits[i]) >= n) return i;
  return limits.size();
}

void strike_buff(World& w, CardRow card, std::int32_t level, EntityId target, std::int32_t time_ms, BuffRow buff,
                 bool reach_hidden) {
  // A buff row outside the table adds nothing.
  if (buff >= w.db.buffs.size()) return;
  const Calib& calib = w.st.calib;
  BuffHit b;
  b.target = target;
  b.buff = buff;
  b.time_ms = time_ms;
  // A level the table refuses leaves the pulse at 0.
  b.pulse_amount = status::buff_pulse_amount(w.db, calib.buff_pulse_amount, BuffApply{buff, time_ms}, card, level)
                       .value_or(0);
  b.src_level = level;
  b.crown_amount = crown_amount(w.db, calib, buff, card, level);
  b.reach_hidden = reach_hidden;
  w.fx.buffs.push_back(b);
}

void selector_candidates(World& w, Team team, const StrikeDef& d, const SelectorDef& sel, Vec2 at,
                         std::vector<std::uint32_t>& out) {
  const BattleState& st = w.st;
  const Entities& e = st.ents;
  const SelectorFilter& f = sel.filter;
  const std::int32_t r = d.hit.radius;
  // The query radius adds the largest unit radius, so units whose edge reaches the point are
  // found; the exact edge test follows.
  st.grid.query(e.pos, at, checked_add(r, st.grid.max_radius()), w.scratch);
  out.clear();
  for (const std::uint32_t s : w.scratch) {
    if (!eligible(e, s, team, d.hit, st.calib)) continue;
    switch (e.kind[s]) {
      case EntityKind::Troop: break;
      case EntityKind::Building: if (!f.buildings) continue; break;
      case EntityKind::PrincessTower: if (!f.princess_towers) continue; break;
      case EntityKind::KingTower: if (!f.king_tower) continue; break;
    }
    if (f.skip_hidden && e.hide[s] == HideState::Hidden) continue;
    if (f.skip_underground && e.tunnel_dest[s]) continue;
    if (f.skip_dash_immune && st.tick < e.dash_immune_until[s]) continue;
    // Staggered units are skipped only under Client16402, and only when the filter skips
    // untargetable units.
    if (f.skip_untargetable && st.calib.formation_stagger_wait == FormationStaggerWait::Client16402 &&
        e.stagger_ms[s] > 0)
      continue;
    const std::int64_t dx = std::int64_t{e.pos[s].x} - at.x, dy = std::int64_t{e.pos[s].y} - at.y;
    const std::int64_t reach = std::int64_t{e.radius[s]} + r;
    if (dx * dx + dy * dy > reach * reach) continue;
    out.push_back(s);
  }
  // The stable sort orders by team_seq and keeps the query order among equal values.
  std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) { return e.team_seq[a] < e.team_seq[b]; });
}

void strike(SpellPass& p, const Spell& sp, StrikesMotion& m, const StrikeDef& d) {
  World& w = p.w;
  const BattleState& st = w.st;
  const Entities& e = st.ents;
  const bool both = st.calib.strike_reach == StrikeReach::EdgeNowAndNext;
  // EdgeNowAndNext widens the reach and requires the unit to be in reach both where it stands and
  // after this tick's step.
  const std::int32_t reach = both ? checked_add(d.hit.radius, 3060) : d.hit.radius;
  st.grid.query(e.pos, m.pos, checked_add(reach, st.grid.max_radius()), w.scratch);
  std::optional<std::uint32_t> best;
  const auto rank = [&](std::uint32_t s) {
    return st.calib.strike_hp_rank == StrikeHpRank::CurrentHp ? e.hp[s] : e.max_hp[s];
  };
  for (const std::uint32_t s : w.scratch) {
    if (!eligible(e, s, sp.team, d.hit, st.calib)) continue;
    const EntityId id{s, e.generation[s]};
    if (holds_id(m.struck, id)) continue;
    // The combined reach is divided down to millitiles to match within.
    const std::int64_t r = (std::int64_t{reach} + e.radius[s]) / 18;
    if (!within(e.pos[s], m.pos, r)) continue;
    if (both) {
      // A slot beyond the step list is treated as not moving.
      const Vec2 step = s < p.unit_steps.size() ? p.unit_steps[s] : Vec2{};
      if (!within(Vec2::checked_add(e.pos[s], step), m.pos, r)) continue;
    }
    // The higher rank wins, and ties go to the lower team_seq. The rank is current or maximum
    // hitpoints, as the calibration chooses.
    if (!best || rank(s) > rank(*best) || (rank(s) == rank(*best) && e.team_seq[s] < e.team_seq[*best])) best = s;
  }
  if (!best) return;
  const std::uint32_t s = *best;
  const EntityId id{s, e.generation[s]};
  add_id(m.struck, id);
  Projectile shot;
  shot.team = sp.team;
  shot.pos = shot.aim = e.pos[s];
  shot.target = id;
  // The speed is held at no less than 1, so the shot always moves.
  shot.speed = std::max(checked_mul(d.speed, st.calib.projectile_speed_to_subtiles_per_tick), 1);
  shot.damage = sp.damage;
  shot.crown_pct = d.hit.crown_pct;
  shot.buff = d.hit.buff;
  shot.firer_card = sp.card;
  shot.src_level = sp.level;
  shot.hits_air = true;
  shot.hits_ground = true;
  p.shots.push_back(std::move(shot));
}

void catch_strike(SpellPass& p, const Spell& sp, StrikesMotion& m, const StrikeDef& d, const SelectorDef& sel) {
  // With no buffs to give, the strike does nothing, and nothing is marked as struck.
  if (sel.buffs.empty()) return;
  World& w = p.w;
  const Entities& e = w.st.ents;
  std::vector<std::uint32_t>& found = p.picks;
  selector_candidates(w, sp.team, d, sel, m.pos, found);
  std::optional<std::uint32_t> best;
  std::int64_t best_sum = 0;
  for (const std::uint32_t s : found) {
    if (holds_id(m.struck, EntityId{s, e.generation[s]})) continue;
    // Only a positive shield adds to the unit's toughness.
    const std::int64_t sum = std::int64_t{e.hp[s]} + std::max(e.shield[s], 0);
    if (!best || sum > best_sum || (sum == best_sum && e.team_seq[s] < e.team_seq[*best])) {
      best = s;
      best_sum = sum;
    }
  }
  if (!best) return;
  const std::uint32_t s = *best;
  const EntityId id{s, e.generation[s]};
  add_id(m.struck, id);
  strike_buff(w, sp.card, sp.level, id, sel.buffs.front().time_ms, sel.buffs.front().buff, !sel.filter.skip_hidden);
  if (e.flying[s] && sel.ground) {
    const GroundDef& g = *sel.ground;
    // For example, a total of 1000 ms with 200 ms transitions gives 1400 ms under
    // TotalPlusBothTransitions and 1000 ms otherwise.
    const std::int32_t ms = w.st.calib.air_to_ground_window == AirToGroundWindow::TotalPlusBothTransitions
                                ? checked_add(g.total_ms, checked_mul(2, g.transition_ms))
                                : g.total_ms;
    w.fx.grounds.emplace_back(id, ms);
  }
}

void laser(SpellPass& p, const Spell& sp, const StrikeDef& d, const SelectorDef& sel) {
  World& w = p.w;
  const Entities& e = w.st.ents;
  const StrikesMotion& m = std::get<StrikesMotion>(sp.motion);
  std::vector<std::uint32_t>& found = p.picks;
  selector_candidates(w, sp.team, d, sel, m.pos, found);
  if (found.empty()) return;
  // The tier depends on how many units were found; a tier with no buff entry gives nothing to
  // anyone.
  const std::size_t h = tier_of(sel.limits, found.size());
  if (h >= sel.buffs.size()) return;
  for (const std::uint32_t s : found)
    strike_buff(w, sp.card, sp.level, EntityId{s, e.generation[s]}, sel.buffs[h].time_ms, sel.buffs[h].buff,
                !sel.filter.skip_hidden);
}

}  // namespace kobrant::spell
