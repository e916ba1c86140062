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

// A hero its run may move: a live troop on the ground's surface, not carried, sliding, held,
// knocked, pushed or hooked.
bool run_may_move(BattleState& st, std::uint32_t s) {
  const Entities& e = st.ents;
  if (!e.alive[s] || e.kind[s] != EntityKind::Troop || e.mount_is_live(s) || e.tunnel_dest[s]) return false;
  if (e.death_slide_radius[s] > 0 || e.deploy_ms[s] > 0 || e.knock_ms[s] > 0 || e.push_active[s] || e.hooked_by[s])
    return false;
  const CardDb& db = *st.combat_db();
  return !e.held(db.buffs, s, st.calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
}

}  // namespace

bool ChainCarry::carries(BattleState& st, std::uint32_t s, std::int32_t& speed_pct) {
  speed_pct = 100;
  Entities& e = st.ents;
  if (!st.warps.runs.empty()) {
    // A carry comes before the hero's chain, as in the sequential pass.
    const EntityId id = e.id_of(s);
    if (const WarpRun* r = move16402::carry_run_of(st, id); r && st.run_effect<effect::Warp>(id)) {
      if (!run_may_move(st, s)) return false;
      e.route[s].clear();
      e.route_goal[s] = std::nullopt;
      moves.emplace_back(s, move16402::carry_end(s, *r, move16402::native_of(e.pos[s]),
                                                 move16402::native_of(e.pos[r->target.index]), lists));
      return true;
    }
  }
  if (st.chains.empty()) return false;
  const ChainRun* run = move16402::chain_run_of(st, e.id_of(s));
  const auto* chain = run ? st.run_effect<effect::DashChain>(run->id) : nullptr;
  if (!chain) return false;
  // Past its wait the chain moves the champion whatever its attack was doing, as in the
  // sequential pass: the chain holds that attack until it ends.
  const bool carried = run->phase != ChainPhase::Seek && run->phase != ChainPhase::Landed;
  if (!carried || !run_may_move(st, s)) {
    if (run->phase == ChainPhase::Seek && st.calib.dash_chain_pending == DashChainPending::ClientRunToCurrentTarget)
      speed_pct = chain->pending_speed_pct;
    return false;
  }
  e.route[s].clear();
  e.route_goal[s] = std::nullopt;
  const std::optional<EntityId> t = run->target && e.is_live(*run->target) ? run->target : std::nullopt;
  if (t && run->phase == ChainPhase::Dash) {
    // From start-of-tick points, so that the walks read those alone.
    moves.emplace_back(s, move16402::chain_dash_end(st, s, *run, *chain, t->index, move16402::native_of(e.pos[s]),
                                                     move16402::native_of(e.pos[t->index]), lists));
  } else if (t && st.calib.dash_chain_aim == DashChainAim::Client15535GoalCell) {
    const Vec2 aim = move16402::chain_aim_cell(st, s, *run, t->index, move16402::native_of(e.pos[s]),
                                               move16402::native_of(e.pos[t->index]));
    lists.aims.push_back(move16402::ChainAim{s, move16402::subtiles_of(aim)});
  }
  return true;
}

void ChainCarry::land(BattleState& st) {
  for (const auto& [s, to] : moves) {
    const Vec2 from = move16402::native_of(st.ents.pos[s]);
    if (const Vec2 h = move16402::heading_to(from, to); h != Vec2{}) st.ents.facing[s] = h;
    st.ents.pos[s] = st.arena.held_inside(move16402::subtiles_of(to));
  }
  move16402::land_chain_hits(st, lists);
  move16402::land_carry_arrivals(st, lists);
}

}  // namespace kobrant
