// The Target phase's share of hero abilities.
#include "target/hero_parts.hpp"

#include <algorithm>
#include <tuple>

#include "card/card_db.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// A linear scan over the ids.
bool listed(const std::vector<EntityId>& ids, EntityId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// Only an ability whose effect is an action group is searched, and the first taunt step wins;
// anything else gives nullptr.
const TauntDef* taunt_of(const CardDef& def) {
  if (!def.ability) return nullptr;
  const auto* group = std::get_if<effect::ActionGroup>(&def.ability->effect);
  if (!group) return nullptr;
  for (const AbilityStep& s : group->steps)
    if (const auto* t = std::get_if<step::Taunt>(&s.action)) return &t->taunt;
  return nullptr;
}

bool run_decides_target(const BattleState& st, std::uint32_t slot) {
  const EntityId id = st.ents.id_of(slot);
  // A sniper's aim is the Move phase's pick: deciding again would drop it before the Attack phase.
  for (const SniperAmmo& r : st.evo.snipers)
    if (std::get<0>(r) == id && std::get<2>(r)) return true;
  // A chain still waiting for its first victim leaves the target to the ordinary decision, under
  // either pending rule: a champion that waits walks on and strikes what it reaches.
  for (const ChainRun& r : st.chains)
    if (r.id == id && r.phase != ChainPhase::Seek) return true;
  // A spin holds the target only while it is chaining, but any warp run for the unit holds it.
  for (const SpinRun& r : st.spins)
    if (r.id == id && r.chaining) return true;
  for (const WarpRun& r : st.warps.runs)
    if (r.id == id) return true;
  return false;
}

// The buffer is cleared first, so it only ever holds this call's entries. A hero that is no longer
// live or no longer stunned has its casting flag dropped here, so put_casting_holds must follow
// with the same buffer to restore exactly the times taken.
void take_casting_holds(BattleState& st, std::vector<std::pair<std::uint32_t, std::int32_t>>& held) {
  held.clear();
  for (HeroUnit& h : st.hero_units) {
    if (!h.casting) continue;
    if (st.ents.is_live(h.id) && st.ents.stun_ms[h.id.index] > 0) {
      held.emplace_back(h.id.index, st.ents.stun_ms[h.id.index]);
    } else {
      h.casting = false;
    }
  }
  // Taken off only after every entry is read, so a hero listed twice keeps its hold.
  for (const auto& [slot, ms] : held) st.ents.stun_ms[slot] = 0;
}

// Puts back the recorded times, overwriting any stun set on those slots in between.
void put_casting_holds(BattleState& st, const std::vector<std::pair<std::uint32_t, std::int32_t>>& held) {
  for (const auto& [slot, ms] : held) st.ents.stun_ms[slot] = ms;
}

// The mask stays empty unless the airborne arm is on, a slap run exists and the combat database is
// there; otherwise it is sized to the slot count with zeros.
void slap_air_mask(const BattleState& st, std::vector<std::uint8_t>& mask) {
  mask.clear();
  if (st.calib.slap_flight_targetability != SlapFlightTargetability::Client15535Airborne || st.slaps.runs.empty())
    return;
  const CardDb* db = st.combat_db();
  if (!db) return;
  mask.assign(st.ents.slot_count(), 0);
  // The tick is floored at 1 so the flight division cannot be by zero.
  const std::int32_t t = std::max(st.calib.tick_ms, 1);
  for (const SlapRun& r : st.slaps.runs) {
    if (r.phase != 2 || !r.target || !st.ents.is_live(*r.target)) continue;
    // The slapper's row may be gone with its unit; its card is read from the slot it held.
    if (r.id.index >= st.ents.slot_count()) continue;
    const CardDef& def = db->card(st.ents.card[r.id.index]);
    const auto* slap = def.ability ? std::get_if<effect::Slap>(&def.ability->effect) : nullptr;
    if (!slap || slap->flight_ms <= 0) continue;
    // A flight of 500 ms at 100 ms ticks is 5 ticks, so the target stays marked while at most 7
    // ticks have passed since the mark; a mark in the future counts as 0 ticks.
    const std::int64_t flight = slap->flight_ms / t;
    const std::int64_t since = std::max<std::int64_t>(std::int64_t{st.tick} - r.mark, 0);
    if (since <= flight + 2) mask[r.target->index] = 1;
  }
}

// Only the first live taunt on the victim is used. A deploying, stunned, knocked, pushed, hooked
// or tunnelling unit, an inactive king, or a row that hits only buildings or cannot reach the
// taunter's layer keeps its own decision. A crown tower follows only when the taunter is within
// its range plus both radii.
void taunt_override(const BattleState& st, const TargetCtx& ctx, std::vector<TargetDecision>& decisions) {
  const Entities& e = st.ents;
  for (TargetDecision& d : decisions) {
    const std::uint32_t u = d.slot;
    const EntityId id = e.id_of(u);
    const auto it = std::find_if(st.taunts.taunted.begin(), st.taunts.taunted.end(), [&](const Taunted& t) {
      return t.victim == id && t.until > st.tick && e.is_live(t.by);
    });
    if (it == st.taunts.taunted.end()) continue;
    if (e.deploy_ms[u] > 0 || e.stun_ms[u] > 0 || e.knock_ms[u] > 0 || e.push_active[u] || e.hooked_by[u] ||
        e.tunnel_dest[u])
      continue;
    if (e.kind[u] == EntityKind::KingTower && !ctx.king_active[side_index(e.team[u])]) continue;
    const CardDef& def = *d.row;
    if (def.target_only_buildings) continue;
    const std::uint32_t by = it->by.index;
    if (e.in_air(by) ? !def.attacks_air : !def.attacks_ground) continue;
    if (is_crown_tower(e.kind[u])) {
      const std::int64_t reach = std::int64_t{def.range} + e.radius[u] + e.radius[by];
      if (dist2(e.pos[u], e.pos[by]) > square64(reach)) continue;
    }
    d.target = it->by;
  }
}

void BattleState::taunt_pass() {
  const CardDb* db = combat_db();
  if (!db) return;
  const auto taunt_at = [&](EntityId id) { return ents.is_live(id) ? taunt_of(db->card(ents.card[id.index])) : nullptr; };
  // A taunt ends when it runs out, when its victim or taunter is gone, when the taunter's row has
  // no taunt, or when the victim's card is the taunt's stop unit.
  std::erase_if(taunts.taunted, [&](const Taunted& t) {
    if (tick >= t.until || !ents.is_live(t.victim)) return true;
    const TauntDef* def = taunt_at(t.by);
    return !def || (def->stop_unit && ents.card[t.victim.index] == *def->stop_unit);
  });
  if (calib.tick_ms == 0) internal_failure("a taunt area with a tick of 0 ms");
  // An area lives life_ms / tick_ms ticks, truncated: 3000 ms at 100 ms ticks ends it at tick made
  // + 30.
  std::erase_if(taunts.areas, [&](const TauntRun& a) {
    const TauntDef* def = taunt_at(a.by);
    return !def || std::int64_t{tick} >= std::int64_t{a.made} + def->life_ms / calib.tick_ms;
  });
  const std::int32_t t = std::max(calib.tick_ms, 1);
  for (TauntRun& a : taunts.areas) {
    const TauntDef* def = taunt_at(a.by);
    if (!def) internal_failure("a taunt area keeps its taunt: kept above");
    const std::uint32_t by = a.by.index;
    const Vec2 c = ents.pos[by];
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!ents.alive[s] || ents.team[s] == ents.team[by] || ents.hp[s] <= 0 || ents.tunnel_dest[s]) continue;
      const EntityId v = ents.id_of(s);
      if (listed(a.taken, v)) continue;
      if (ents.in_air(s) ? !def->hits_air : !def->hits_ground) continue;
      // Coordinates and reach are each divided by 18 and truncated before squaring, so the test
      // runs on these coarser values.
      const std::int64_t dx = std::int64_t{ents.pos[s].x / 18} - c.x / 18;
      const std::int64_t dy = std::int64_t{ents.pos[s].y / 18} - c.y / 18;
      const std::int64_t r = (std::int64_t{ents.radius[s]} + def->radius) / 18;
      if (dx * dx + dy * dy > r * r) continue;
      // Each victim is taken once per area; its new taunt replaces any earlier one, and the
      // duration turns to whole ticks with negatives clamped to 0, so 2500 ms at 100 ms ticks
      // holds until tick + 25.
      a.taken.push_back(v);
      std::erase_if(taunts.taunted, [&](const Taunted& x) { return x.victim == v; });
      const std::int32_t d = is_crown_tower(ents.kind[s]) ? def->tower_ms : def->troop_ms;
      taunts.taunted.push_back(Taunted{v, a.by, checked_add(tick, static_cast<std::uint32_t>(std::max(d / t, 0)))});
    }
  }
}

}  // namespace kobrant
