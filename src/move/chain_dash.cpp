// A champion's dash chain in the move pass: the chain pass decides the run's step before any unit
// moves; here the champion stands while it aims or poises, runs at its pending speed while its
// press waits, and dashes at its target in short sub-steps until it is in range. Its blow lands
// after the sweep.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant::move16402 {

namespace {

constexpr std::int32_t kChainSubStep = 250;

// The hits already buffered this tick kill the unit: no shield, and hp less their sum below 1.
bool dies_of_buffered_hits(const BattleState& st, EntityId id) {
  const Entities& e = st.ents;
  if (e.shield[id.index] >= 1) return false;
  std::int64_t sum = 0;
  for (const Hit& h : st.dmg.hits)
    if (h.target == id && h.amount >= 1) sum = checked_add(sum, std::int64_t{h.amount});
  return std::int64_t{e.hp[id.index]} - sum < 1;
}

DashTurn chain_dash(const PassView& v, std::uint32_t u, const ChainRun& r, const effect::DashChain& chain,
                    std::uint32_t t) {
  const Vec2 from = v.bodies[u].pos;
  const Vec2 to = chain_dash_end(v.st, u, r, chain, t, from, v.bodies[t].pos, v.lists);
  v.finish_facing(u, to);
  DashTurn out;
  out.done = true;
  return out;
}

}  // namespace

const ChainRun* chain_run_of(const BattleState& st, EntityId id) {
  for (const ChainRun& r : st.chains)
    if (r.id == id) return &r;
  return nullptr;
}

bool run_carries(const BattleState& st, EntityId id) {
  const ChainRun* r = st.chains.empty() ? nullptr : chain_run_of(st, id);
  if (r != nullptr && r->phase == ChainPhase::Dash) return true;
  return !st.warps.runs.empty() && carry_run_of(st, id) != nullptr;
}

// Short of the target by both radii on the chain's first dash, by the champion's own on a later one.
Vec2 chain_aim_cell(const BattleState& st, std::uint32_t u, const ChainRun& r, std::uint32_t t, Vec2 from, Vec2 at) {
  const Entities& e = st.ents;
  const std::int32_t short_by = r.hit.empty() ? checked_add(e.radius[u], e.radius[t]) : e.radius[u];
  return dash_goal_native(from, at, short_by / 18);
}

Vec2 chain_dash_end(const BattleState& st, std::uint32_t u, const ChainRun& r, const effect::DashChain& chain,
                    std::uint32_t t, Vec2 from, Vec2 at, PassLists& lists) {
  const Entities& e = st.ents;
  const Calib& c = st.calib;
  Vec2 aim = at;
  if (c.dash_chain_aim == DashChainAim::Client15535GoalCell) {
    if (r.aim) {
      aim = native_of(*r.aim);
    } else {
      // A chain that went straight from its wait to its dash took no aim yet.
      aim = chain_aim_cell(st, u, r, t, from, at);
      lists.aims.push_back(ChainAim{u, subtiles_of(aim)});
    }
  }
  const std::int32_t range = st.combat_db()->card(e.card[u]).range;
  const Vec2 target_at = subtiles_of(at);
  Vec2 to = from;
  std::int32_t left = std::max(chain.speed, 0);
  bool hit = false;
  while (left > 0) {
    const std::int32_t piece = std::min(left, kChainSubStep);
    const Reached step = step_toward_reached(to, aim, piece);
    to = step.pos;
    left -= piece;
    if (in_reach(c, subtiles_of(to), range, e.radius[u], target_at, e.radius[t])) {
      hit = true;
      lists.chain_hits.push_back(ChainHit{u, e.id_of(t)});
      break;
    }
    if (step.reached) break;
  }
  if ((hit || (left == 0 && dies_of_buffered_hits(st, e.id_of(t)))) && !e.flying[u]) {
    const Vec2 p = subtiles_of(to);
    if ((st.arena.bits_at(p) & st.arena.bit_water) != 0) {
      if (const auto land = nearest_land_grid(st.arena, p)) to = native_of(*land);
    }
  }
  return to;
}

std::optional<DashTurn> chain_block(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  const EntityId id = st.ents.id_of(u);
  const ChainRun* r = chain_run_of(st, id);
  if (r == nullptr) return std::nullopt;
  const auto* chain = st.run_effect<effect::DashChain>(id);
  if (chain == nullptr) return std::nullopt;
  const Calib& c = st.calib;
  const std::optional<std::uint32_t> t =
      r->target && st.ents.is_live(*r->target) ? std::optional<std::uint32_t>(r->target->index) : std::nullopt;
  DashTurn out;
  switch (r->phase) {
    case ChainPhase::Seek:
      if (c.dash_chain_pending == DashChainPending::ClientRunToCurrentTarget) out.speed_pct = chain->pending_speed_pct;
      return out;
    case ChainPhase::Aim:
    case ChainPhase::Poise:
      out.stand = true;
      if (t && c.dash_chain_aim == DashChainAim::Client15535GoalCell)
        v.lists.aims.push_back(ChainAim{u, subtiles_of(chain_aim_cell(st, u, *r, *t, v.bodies[u].pos, v.bodies[*t].pos))});
      return out;
    case ChainPhase::Dash:
      // The chain pass lands a dash whose target is gone before any unit moves.
      if (!t) return out;
      return chain_dash(v, u, *r, *chain, *t);
    case ChainPhase::Landed:
      return out;
  }
  return out;
}

void land_chain_hits(BattleState& st, const PassLists& lists) {
  if (lists.aims.empty() && lists.chain_hits.empty()) return;
  Entities& e = st.ents;
  const auto run_of_slot = [&](std::uint32_t u) -> ChainRun* {
    const EntityId id = e.id_of(u);
    for (ChainRun& r : st.chains)
      if (r.id == id) return &r;
    return nullptr;
  };
  for (const ChainAim& a : lists.aims)
    if (ChainRun* r = run_of_slot(a.slot)) r->aim = a.aim;
  const CardDb& db = *st.combat_db();
  for (const ChainHit& h : lists.chain_hits) {
    const EntityId id = e.id_of(h.slot);
    const auto* chain = st.run_effect<effect::DashChain>(id);
    if (chain == nullptr) continue;
    if (e.is_live(h.victim)) {
      const auto pct = level_multiplier(db, e.card[h.slot], e.level[h.slot]);
      if (!pct) internal_failure("a dashing champion's level has no multiplier: " + pct.error());
      const std::int64_t damage = checked_mul(std::int64_t{chain->damage}, std::int64_t{*pct}) / 100;
      st.dmg.hits.push_back(Hit{h.victim, checked_cast<std::int32_t>(damage), false, false});
    }
    if (ChainRun* r = run_of_slot(h.slot)) {
      r->phase = ChainPhase::Landed;
      r->mark = st.tick;
      r->hit.push_back(h.victim);
      r->left = checked_sub(r->left, 1);
    }
  }
}

}  // namespace kobrant::move16402
