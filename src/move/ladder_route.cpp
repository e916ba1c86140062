// Path requests on a knockback ladder, under the two older arms: a unit asks for its route while
// the ladder carries it, or once when the knock released its attack, so that it walks on from
// where the ladder leaves it without a tick of planning.
#include <algorithm>

#include "card/card_db.hpp"
#include "move/pass_parts.hpp"
#include "path/grid16402.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

namespace {

bool may_ask(const PassView& v, std::uint32_t u) {
  const BattleState& st = v.st;
  const Entities& e = st.ents;
  const bool held =
      e.held(st.combat_db()->buffs, u, st.calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
  return !v.attacking(u) && e.retarget_wait[u] == 0 && e.deploy_ms[u] <= 0 && !held && !e.flying[u];
}

void plan_to(const PassView& v, std::uint32_t u, Vec2 cell) {
  Entities& e = v.st.ents;
  const Vec2 from = v.bodies[u].pos;
  if (path16402::mover_cell(v.grid.terrain, from) == cell) {
    e.route[u].clear();
  } else {
    v.plan_from(u, from, cell.x, cell.y);
  }
  e.seg_dir[u] = Vec2{};
  e.route_goal[u] = cell;
  e.last_plan_tick[u] = v.st.path_rt.obstacle_digests[side_index(e.team[u])];
}

}  // namespace

void ladder_path_request(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  switch (st.calib.ladder_path_request) {
    case LadderPathRequest::LadderEnd:
      return;
    case LadderPathRequest::Client15535OnLadder: {
      if (!may_ask(v, u)) return;
      const auto goal = v.goal_of(u);
      if (!goal || v.in_reach_of(u, goal->index)) return;
      const auto cell = v.goal_cell(u, goal->index, v.bodies[u].pos, v.target_centre(goal->index));
      // A route whose goal cell holds rides out the ladder.
      if (!cell || (!e.route[u].empty() && e.route_goal[u] == cell)) return;
      plan_to(v, u, *cell);
      return;
    }
    case LadderPathRequest::Client15535OnRelease: {
      const EntityId id = e.id_of(u);
      const auto ask = std::find_if(st.ladder_asks.begin(), st.ladder_asks.end(),
                                    [&](const LadderAsk& a) { return std::get<0>(a) == id; });
      if (ask == st.ladder_asks.end() || !may_ask(v, u)) return;
      const auto goal = v.goal_of(u);
      if (!goal || (!std::get<1>(*ask) && std::get<2>(*ask) == goal)) return;
      if (const auto cell = v.goal_cell(u, goal->index, v.bodies[u].pos, v.target_centre(goal->index)))
        plan_to(v, u, *cell);
      std::get<1>(*ask) = false;
      std::get<2>(*ask) = goal;
      return;
    }
  }
}

void recoil_route(const PassView& v, std::uint32_t u, Vec2 at) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  if (st.calib.recoil_route != RecoilRoute::Client15535Replanned || e.flying[u] || !e.route[u].empty() ||
      !e.route_goal[u])
    return;
  const EntityId id = e.id_of(u);
  const bool recoiled = std::any_of(st.evo.rams.begin(), st.evo.rams.end(),
                                    [&](const RamState& r) { return r.id == id && r.recoil; });
  const Vec2 goal = *e.route_goal[u];
  if (recoiled && path16402::mover_cell(v.grid.terrain, at) != goal) v.plan_from(u, at, goal.x, goal.y);
}

}  // namespace kobrant::move16402
