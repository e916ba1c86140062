#include "path/chain_carry.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "card/card_db.hpp"
#include "move/collide.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

const ChainRun* chain_run_of(std::span<const ChainRun> chains, EntityId id) {
  for (const ChainRun& r : chains)
    if (r.id == id) return &r;
  return nullptr;
}

// The hits already buffered this tick kill the unit: no shield, and hp less their sum below 1.
bool dies_of_buffered_hits(const BattleState& st, EntityId id) {
  if (st.ents.shield[id.index] >= 1) return false;
  std::int64_t sum = 0;
  for (const Hit& h : st.dmg.hits)
    if (h.target == id && h.amount >= 1) sum = checked_add(sum, std::int64_t{h.amount});
  return std::int64_t{st.ents.hp[id.index]} - sum < 1;
}

// The cell a dash of the chain heads for under the goal-cell aim (native): short of the target
// by both radii on the chain's first dash, by the champion's own on a later one.
Vec2 chain_aim_cell(const BattleState& st, std::uint32_t u, const ChainRun& r, std::uint32_t t) {
  const Entities& e = st.ents;
  const std::int32_t short_by = r.hit.empty() ? checked_add(e.radius[u], e.radius[t]) : e.radius[u];
  return move16402::dash_goal_native(move16402::native_of(e.pos[u]), move16402::native_of(e.pos[t]), short_by / 18);
}

// A champion its chain may move: a live troop on the ground's surface, not carried, sliding,
// held, knocked, pushed or hooked.
bool chain_may_move(BattleState& st, std::uint32_t s) {
  const Entities& e = st.ents;
  if (!e.alive[s] || e.kind[s] != EntityKind::Troop || e.mount_is_live(s) || e.tunnel_dest[s]) return false;
  if (e.death_slide_radius[s] > 0 || e.deploy_ms[s] > 0 || e.knock_ms[s] > 0 || e.push_active[s] || e.hooked_by[s])
    return false;
  const CardDb& db = *st.combat_db();
  return !e.held(db.buffs, s, st.calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
}

// Where a champion's dash of its chain ends this tick (native), from start-of-tick points, with
// its blow recorded when its target comes in range. Its blow and aim land after the step.
Vec2 chain_dash_to(const BattleState& st, std::uint32_t u, const ChainRun& r, const effect::DashChain& chain,
                   std::uint32_t t, move16402::PassLists& lists) {
  const Entities& e = st.ents;
  const Vec2 from = move16402::native_of(e.pos[u]);
  const Vec2 at = move16402::native_of(e.pos[t]);
  Vec2 aim = at;
  if (st.calib.dash_chain_aim == DashChainAim::Client15535GoalCell) {
    if (r.aim) {
      aim = move16402::native_of(*r.aim);
    } else {
      // A chain that went straight from its wait to its dash took no aim yet.
      aim = chain_aim_cell(st, u, r, t);
      lists.aims.push_back(move16402::ChainAim{u, move16402::subtiles_of(aim)});
    }
  }
  const std::int32_t range = st.combat_db()->card(e.card[u]).range;
  const Vec2 target_at = move16402::subtiles_of(at);
  Vec2 to = from;
  std::int32_t left = std::max(chain.speed, 0);
  bool hit = false;
  while (left > 0) {
    const std::int32_t piece = std::min(left, 250);
    const move16402::Reached step = move16402::step_toward_reached(to, aim, piece);
    to = step.pos;
    left -= piece;
    if (in_reach(st.calib, move16402::subtiles_of(to), range, e.radius[u], target_at, e.radius[t])) {
      hit = true;
      lists.chain_hits.push_back(move16402::ChainHit{u, e.id_of(t)});
      break;
    }
    if (step.reached) break;
  }
  if ((hit || (left == 0 && dies_of_buffered_hits(st, e.id_of(t)))) && !e.flying[u]) {
    const Vec2 p = move16402::subtiles_of(to);
    if ((st.arena.bits_at(p) & st.arena.bit_water) != 0)
      if (const auto land = nearest_land_grid(st.arena, p)) to = move16402::native_of(*land);
  }
  return to;
}

}  // namespace

bool ChainCarry::carries(BattleState& st, std::uint32_t s, std::int32_t& speed_pct) {
  speed_pct = 100;
  if (st.chains.empty()) return false;
  Entities& e = st.ents;
  const ChainRun* run = chain_run_of(st.chains, e.id_of(s));
  const auto* chain = run ? st.run_effect<effect::DashChain>(run->id) : nullptr;
  if (!chain) return false;
  // Past its wait the chain moves the champion whatever its attack was doing, as in the
  // sequential pass: the chain holds that attack until it ends.
  const bool carried = run->phase != ChainPhase::Seek && run->phase != ChainPhase::Landed;
  if (!carried || !chain_may_move(st, s)) {
    if (run->phase == ChainPhase::Seek && st.calib.dash_chain_pending == DashChainPending::ClientRunToCurrentTarget)
      speed_pct = chain->pending_speed_pct;
    return false;
  }
  e.route[s].clear();
  e.route_goal[s] = std::nullopt;
  const std::optional<EntityId> t = run->target && e.is_live(*run->target) ? run->target : std::nullopt;
  if (t && run->phase == ChainPhase::Dash) {
    dashes.emplace_back(s, chain_dash_to(st, s, *run, *chain, t->index, lists));
  } else if (t && st.calib.dash_chain_aim == DashChainAim::Client15535GoalCell) {
    const Vec2 aim = chain_aim_cell(st, s, *run, t->index);
    lists.aims.push_back(move16402::ChainAim{s, move16402::subtiles_of(aim)});
  }
  return true;
}

void ChainCarry::land(BattleState& st) {
  for (const auto& [s, to] : dashes) {
    const Vec2 from = move16402::native_of(st.ents.pos[s]);
    if (const Vec2 h = move16402::heading_to(from, to); h != Vec2{}) st.ents.facing[s] = h;
    st.ents.pos[s] = st.arena.held_inside(move16402::subtiles_of(to));
  }
  move16402::land_chain_hits(st, lists);
}

}  // namespace kobrant
