// The trace-fitted 2026 step: each ground unit walks its planned cells toward the goal cell.
// Every step is decided from start-of-tick positions and only recorded; the Move phase applies
// them, so the order of the units does not matter.
#include "card/card_db.hpp"
#include "path/path2026.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Forgets the failed plans once a building of either list has come, gone, moved or grown: the
// buildings are the one input of a plan the request does not carry.
void forget_failures_among_changed_buildings(PathRuntime& rt) {
  std::vector<Seen2026>& seen = rt.failed_2026_among;
  const auto lists = {&rt.obstacles, &rt.obstacles_red};
  const auto view = [](const Obstacle& o) { return Seen2026{o.centre(), o.radius, o.slot, o.generation}; };
  std::size_t k = 0;
  bool same = true;
  for (const auto* list : lists)
    for (const Obstacle& o : *list) same = same && k < seen.size() && seen[k++] == view(o);
  if (same && k == seen.size()) return;
  seen.clear();
  for (const auto* list : lists)
    for (const Obstacle& o : *list) seen.push_back(view(o));
  rt.failed_2026.clear();
}

}  // namespace

void BattleState::phase_path_2026() {
  const std::size_t n = ents.slot_count();
  scratch.path_steps.assign(n, Vec2{});
  scratch.slides_ended.clear();
  forget_failures_among_changed_buildings(path_rt);
  std::vector<Asked2026>& failed = path_rt.failed_2026;
  const CardDb& db = *combat_db();
  const bool straight_arrival = calib.waypoint_arrive_rule == WaypointArriveRule::EuclidPostMove;
  for (std::uint32_t s = 0; s < n; ++s) {
    const auto gate = frame_gate(s);
    if (!gate) continue;
    auto& route = ents.route[s];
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
      const Asked2026 asked{red, start.row * arena.cols + start.col, req.target_pos, reach, req.ignore};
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
    const Vec2 to = Vec2::checked_add(p, path2026::step_delta(effective_speed(s), h));
    scratch.path_steps[s] = Vec2::checked_sub(own(to), pos);
    if (!route.empty() &&
        path2026::within_reach(straight_arrival, calib.waypoint_arrive_radius, aim, to, ents.seg_dir[s])) {
      route.pop_back();
      ents.seg_dir[s] = route.empty() ? Vec2{} : path2026::heading256(Vec2::checked_sub(own(route.back()), to));
    }
  }
  end_death_slides(scratch.slides_ended);
}

}  // namespace kobrant
