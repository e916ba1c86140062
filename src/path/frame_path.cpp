// The frame-planned arm: each unit plans through its model and walks one tick along its route.
#include <algorithm>
#include <optional>
#include <span>

#include "combat/path_step.hpp"
#include "fixed/geometry.hpp"
#include "move/collide.hpp"
#include "path/buildings.hpp"
#include "path/chain_carry.hpp"
#include "path/frame_avoid.hpp"
#include "path/lane_flow.hpp"
#include "path/pathfinder.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

std::vector<Vec2> unreachable_plan(const PlanContext&, const NavRequest&) {
  internal_failure(
      "internal error: entered unreachable code: PathModel::Oracle2026 is driven by state phase_path_2026, not by "
      "Pathfinder::plan");
}

Vec2 waypoint_itself(const PlanContext&, const NavRequest&, Vec2 waypoint) { return waypoint; }

constexpr Pathfinder kPathfinders[] = {
    {&path::lane_flow_plan, &path::lane_flow_steer},
    {&path::grid_astar_plan, &waypoint_itself},
    {&path::diagonal_plan, &waypoint_itself},
    {&unreachable_plan, &waypoint_itself},
};

// A walk leaves at most this many waypoints behind in one tick; the next waits.
constexpr int kFrameLegs = 4;

}  // namespace

const Pathfinder& pathfinder_for(PathModel model) {
  const auto k = static_cast<std::size_t>(model);
  if (k >= std::size(kPathfinders)) internal_failure("internal error: no pathfinder for path model " + std::to_string(k));
  return kPathfinders[k];
}

namespace {

// The route of unit s planned afresh toward g from where it stands, in the arena frame.
void replan(BattleState& st, const Pathfinder& model, const PlanContext& ctx, const NavRequest& req,
            std::uint32_t s, std::uint32_t g) {
  Entities& e = st.ents;
  std::vector<Vec2>& route = e.route[s];
  route = model.plan(ctx, req);
  if (route.empty() || route.back() != req.target_pos)
    internal_failure("internal error: a path model's route does not end at its target");
  st.arena.own_frame_points(route, e.team[s] == Team::Red);
  e.route_goal[s] = e.pos[g];
  e.last_plan_tick[s] = st.tick;
}

// Up to four legs along the route from the walker's point, with the given carry; the walker
// ends where the walk does. Returns whether the walker stands at a waypoint whose next leg would
// cut across the water from here: its route no longer fits where it stands.
bool walk_legs(const PlanContext& ctx, const Pathfinder& model, NavRequest& req, std::vector<Vec2>& route,
               std::span<const FrameNeighbour> near, path::Walker& w, Vec2& carry, bool red,
               std::int32_t arrive_radius) {
  const Arena& arena = ctx.arena;
  const auto own = [&](Vec2 p) { return Arena::own_frame(arena.width, arena.height, red, p); };
  // A negative radius arrives nowhere early.
  const std::int64_t arrive2 = arrive_radius < 0 ? -1 : square64(std::int64_t{arrive_radius});
  std::int32_t budget = w.speed;
  bool misfit = false;
  for (int leg = 0; leg < kFrameLegs && !route.empty(); ++leg) {
    // A waypoint near enough counts as reached: landing on it exactly may never happen while a
    // neighbour keeps the walker beside it, and a swarm that jostles round each waypoint arrives
    // strung out, one by one under the tower's fire.
    while (route.size() > 1 && dist2(own(route.front()), w.cur) <= arrive2) {
      if (!w.flying && path::crosses_water(arena, w.cur, own(route[1]))) {
        misfit = true;
        break;
      }
      route.erase(route.begin());
    }
    const Vec2 wp = own(route.front());
    req.pos = w.cur;
    const Vec2 aim = path::avoid_aim(arena, w, model.steer(ctx, req, wp), near, ctx.obstacles, req.ignore);
    const auto [p, rest] = path::advance(w.cur, aim, budget, carry);
    if (p != wp) {
      w.cur = p;
      break;
    }
    // Landing exactly on a waypoint consumes it; the target's point at the end never is.
    w.cur = wp;
    if (route.size() == 1) break;
    route.erase(route.begin());
    budget = rest;
    if (rest <= 0) break;
  }
  return misfit;
}

// The Move phase's verdict on unit s's ground walk from `from` to `to` (arena frame).
collide::WalkKept barrier_of(const BattleState& st, std::uint32_t s, Vec2 from, Vec2 to, const NavRequest& req) {
  return collide::walk_kept(st.arena, st.path_rt.obstacles, from, to, st.ents.radius[s], st.ents.team[s] == Team::Red,
                            req.ignore, collide::stalled(st.ents, s));
}

// One walking unit's plan-or-keep, its neighbours and its walk of up to four legs, at speed_pct of
// its speed.
void frame_walk_unit(BattleState& st, const Pathfinder& arm_model, std::uint32_t s, std::uint32_t g,
                     std::optional<std::uint32_t> interval, std::int32_t speed_pct) {
  Entities& e = st.ents;
  // A ground walker stuck in place walks out along the grid's route, which walls every gap too
  // narrow for it and leads through building walls when nothing else does.
  const bool stuck = !e.flying[s] && collide::stalled(e, s);
  const Pathfinder& model = stuck ? pathfinder_for(PathModel::GridAStar) : arm_model;
  const std::int32_t speed =
      speed_pct == 100 ? st.effective_speed(s)
                       : checked_cast<std::int32_t>(std::int64_t{st.effective_speed(s)} * speed_pct / 100);
  NavRequest req = nav_request(st, s, g, speed, 0);
  const PlanContext ctx = plan_context(st, e.team[s]);
  const bool red = e.team[s] == Team::Red;
  const auto own = [&](Vec2 p) { return Arena::own_frame(st.arena.width, st.arena.height, red, p); };

  std::vector<Vec2>& route = e.route[s];
  const Vec2 goal = e.pos[g];
  const std::optional<Vec2>& planned_for = e.route_goal[s];
  const std::int64_t cell = st.arena.cell;
  // The interval is counted past the u32 tick range rather than wrapped: a due tick that cannot
  // come never comes.
  const bool due = interval && std::uint64_t{st.tick} >= std::uint64_t{e.last_plan_tick[s]} + *interval;
  const bool fresh_stall = stuck && collide::stall_replan(e, s);
  if (!planned_for || dist2(*planned_for, goal) > cell * cell || route.empty() || due || fresh_stall)
    replan(st, model, ctx, req, s, g);
  else
    route.back() = goal;

  // The units this one may step around.
  const std::int32_t radius = e.radius[s];
  const std::int32_t reach =
      checked_add(checked_add(checked_mul(2, radius), st.grid.max_radius()), checked_mul(2, speed));
  std::vector<std::uint32_t>& found = st.scratch.frame_query;
  std::vector<FrameNeighbour>& near = st.scratch.frame_neighbours;
  st.grid.query(e.pos, e.pos[s], reach, found);
  near.clear();
  const std::optional<EntityId> target = e.target[s];
  const bool untouchable = st.calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable;
  // A stuck walker steps round only the units it does not walk through.
  const bool walks_through = collide::stalled(e, s);
  for (const std::uint32_t o : found) {
    if (o == s || !e.alive[o] || e.kind[o] != EntityKind::Troop || e.flying[o] != e.flying[s]) continue;
    if (walks_through && collide::passes(e, s, o)) continue;
    if (target && target->index == o && target->generation == e.generation[o]) continue;
    if (e.mount_is_live(o) || (untouchable && e.tunnel_dest[o])) continue;
    near.push_back(FrameNeighbour{own(e.pos[o]), e.radius[o], e.spawn_tick[o], e.card[o], e.level[o], e.hp[o],
                                  e.team_seq[o], e.team[o] == e.team[s]});
  }

  const Vec2 start = req.pos;
  const path::Walker from{start, radius, speed, e.flying[s],
                          path::UnitKey{e.spawn_tick[s], e.card[s], e.level[s], e.hp[s], e.team_seq[s]}};
  path::Walker w = from;
  Vec2 carry = e.move_frac[s];
  if (walk_legs(ctx, model, req, route, near, w, carry, red, st.calib.waypoint_arrive_radius)) {
    req.pos = start;
    replan(st, model, ctx, req, s, g);
    w = from;
    carry = e.move_frac[s];
    walk_legs(ctx, model, req, route, near, w, carry, red, st.calib.waypoint_arrive_radius);
  }
  if (!e.flying[s] && w.cur != start) {
    // A route whose next leg the river or a building bars (the unit was pushed off it, or the
    // building stands on a leg too long to be seen round) is planned again from here, with a way
    // round that building when the new route still runs into it.
    const collide::WalkKept bar = barrier_of(st, s, e.pos[s], own(w.cur), req);
    if (bar.barred) {
      req.pos = start;
      replan(st, model, ctx, req, s, g);
      if (bar.building) {
        const Obstacle& o = ctx.obstacles[*bar.building];
        const Vec2 next = own(route.front());
        if (o.footprint.blocks_segment(start, next, radius)) {
          const Vec2 p = path::detour_point(st.arena, start, next, o, radius);
          if (p != start) route.insert(route.begin(), own(p));
        }
      }
      w = from;
      carry = e.move_frac[s];
      walk_legs(ctx, model, req, route, near, w, carry, red, st.calib.waypoint_arrive_radius);
    }
  }
  e.move_frac[s] = carry;
  st.scratch.path_steps[s] = Vec2::checked_sub(own(w.cur), e.pos[s]);
  st.scratch.walk_goals[s] = goal;
}

}  // namespace

void BattleState::phase_path() {
  const std::size_t n = ents.slot_count();
  scratch.path_steps.assign(n, Vec2{});
  scratch.walk_goals.assign(n, std::nullopt);
  scratch.slides_ended.clear();
  std::optional<std::uint32_t> interval;
  if (calib.repath_interval_ticks) interval = static_cast<std::uint32_t>(std::max(*calib.repath_interval_ticks, 1));
  const Pathfinder& model = pathfinder_for(calib.path_model);
  // The runs before this arm may have moved units since the Target phase filed them.
  rebuild_grid();
  ChainCarry carry;
  for (std::uint32_t s = 0; s < n; ++s) {
    std::int32_t speed_pct = 100;
    if (carry.carries(*this, s, speed_pct)) continue;
    const auto goal = frame_gate(s);
    if (!goal) continue;
    if (goal->in_range) {
      ents.route[s].clear();
      continue;
    }
    frame_walk_unit(*this, model, s, goal->goal, interval, speed_pct);
  }
  end_death_slides(scratch.slides_ended);
  carry.land(*this);
}

}  // namespace kobrant
