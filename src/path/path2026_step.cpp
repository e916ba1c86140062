// The trace-fitted 2026 step: each ground unit walks its planned cells toward the goal cell.
// Every step is decided from start-of-tick positions and only recorded; the Move phase applies
// them, so the order of the units does not matter. A champion's dash alone moves here, once every
// step is decided.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "card/card_db.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path/chain_carry.hpp"
#include "path/path2026.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Forgets the failed plans once a building of either list has come, gone, moved or grown: the
// buildings are the one input of a plan the request does not carry.
void forget_failures_among_changed_buildings(PathRuntime& rt) {
  std::vector<PlannedBuilding>& seen = rt.no_route_buildings;
  const auto lists = {&rt.obstacles, &rt.obstacles_red};
  const auto view = [](const Obstacle& o) { return PlannedBuilding{o.centre(), o.radius, o.slot, o.generation}; };
  std::size_t k = 0;
  bool same = true;
  for (const auto* list : lists)
    for (const Obstacle& o : *list) same = same && k < seen.size() && seen[k++] == view(o);
  if (same && k == seen.size()) return;
  seen.clear();
  for (const auto* list : lists)
    for (const Obstacle& o : *list) seen.push_back(view(o));
  rt.no_route_requests.clear();
}

}  // namespace

void BattleState::phase_path_2026() {
  const std::size_t n = ents.slot_count();
  scratch.path_steps.assign(n, Vec2{});
  scratch.walk_goals.assign(n, std::nullopt);
  scratch.slides_ended.clear();
  forget_failures_among_changed_buildings(path_rt);
  std::vector<RouteRequestKey>& failed = path_rt.no_route_requests;
  const CardDb& db = *combat_db();
  const bool straight_arrival = calib.waypoint_arrive_rule == WaypointArriveRule::EuclidPostMove;
  ChainCarry carry;
  for (std::uint32_t s = 0; s < n; ++s) {
    auto& route = ents.route[s];
    std::int32_t speed_pct = 100;
    if (carry.carries(*this, s, speed_pct)) {
      ents.seg_dir[s] = Vec2{};
      continue;
    }
    const auto gate = frame_gate(s);
    if (!gate) continue;
    if (gate->in_range) {
      route.clear();
      ents.route_goal[s] = std::nullopt;
      ents.seg_dir[s] = Vec2{};
      continue;
    }
    const std::uint32_t g = gate->goal;
    const bool red = ents.team[s] == Team::Red;
    const auto own = [&](Vec2 q) { return Arena::own_frame(arena.width, arena.height, red, q); };
    const Vec2 pos = ents.pos[s];
    const Vec2 p = own(pos);
    const Vec2 t = own(ents.pos[g]);
    if (ents.flying[s]) {
      // A flyer heads straight for its target: no plan, no pause, no waypoint.
      route.assign(1, ents.pos[g]);
      ents.route_goal[s] = std::nullopt;
      ents.seg_dir[s] = Vec2{};
      const Vec2 to = Vec2::checked_add(p, path2026::step_delta(ents.speed[s], path2026::heading256(Vec2::checked_sub(t, p))));
      scratch.path_steps[s] = Vec2::checked_sub(own(to), pos);
      scratch.walk_goals[s] = ents.pos[g];
      continue;
    }
    const CardDef& card = db.card(ents.card[s]);
    const std::int32_t reach = checked_add(ents.radius[s], card.range);
    const path2026::Cell goal = path2026::reach_cell(arena, p, t, ents.radius[g], reach);
    const Vec2 goal_cell{goal.col, goal.row};
    const std::uint32_t digest = path_rt.obstacle_digests[red ? 1 : 0];
    bool found = true;
    if (route.empty() || ents.route_goal[s] != goal_cell || ents.last_plan_tick[s] != digest) {
      const NavRequest req = nav_request(*this, s, g, ents.speed[s], reach);
      const path2026::Cell start = path2026::cell_of(arena, req.pos);
      const RouteRequestKey asked{red, start.row * arena.cols + start.col, req.target_pos, reach, req.ignore,
                                  req.radius};
      if (s < failed.size() && failed[s] == asked) {
        route.clear();
        found = false;
      } else {
        found = path2026::plan_route(plan_context(*this, ents.team[s]), calib, req, scratch.plan2026, route);
        if (!found) {
          if (failed.size() <= s) failed.resize(n);
          failed[s] = asked;
        }
      }
      arena.own_frame_points(route, red);
      ents.route_goal[s] = goal_cell;
      ents.last_plan_tick[s] = digest;
      ents.seg_dir[s] = Vec2{};
    }
    // No route: with no goal found the unit stands; with one found it is already in the goal
    // set and walks straight at the target's point.
    if (route.empty() && !found) continue;
    const Vec2 aim = route.empty() ? t : own(route.back());

    const std::uint32_t k = ents.move_ticks[s];
    if (k != UINT32_MAX) ents.move_ticks[s] = k + 1;
    const auto [clock, clock_pause] = path2026::stomp_clock_step(ents.stomp_clock[s], buffed_tick_ms(s),
                                                                 card.stop_movement_after_ms, card.wait_ms);
    ents.stomp_clock[s] = clock;
    const bool paused = calib.stomp_schedule == StompSchedule::MsClock
                            ? clock_pause
                            : path2026::stomp_paused(calib.tick_ms, card.stop_movement_after_ms, card.wait_ms, k);
    if (paused) continue;

    const Vec2 h = path2026::heading256(Vec2::checked_sub(aim, p));
    if (ents.seg_dir[s] == Vec2{}) ents.seg_dir[s] = h;
    std::int32_t speed = effective_speed(s);
    if (speed_pct != 100) speed = checked_cast<std::int32_t>(std::int64_t{speed} * speed_pct / 100);
    const Vec2 to = Vec2::checked_add(p, path2026::step_delta(speed, h));
    scratch.path_steps[s] = Vec2::checked_sub(own(to), pos);
    scratch.walk_goals[s] = ents.pos[g];
    if (!route.empty() &&
        path2026::within_reach(straight_arrival, calib.waypoint_arrive_radius, aim, to, ents.seg_dir[s])) {
      route.pop_back();
      ents.seg_dir[s] = route.empty() ? Vec2{} : path2026::heading256(Vec2::checked_sub(own(route.back()), to));
    }
  }
  end_death_slides(scratch.slides_ended);
  carry.land(*this);
}

}  // namespace kobrant
