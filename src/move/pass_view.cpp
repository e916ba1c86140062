// What the move pass lends its mechanics: the body write, the pull's water flag, a fresh route
// and the goal with its reach test, written once for the walk and for them.
#include "card/card_db.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path/grid16402.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"
#include "target/targeting.hpp"

namespace kobrant::move16402 {

// Path steps are in subtiles, so the native point is scaled by 18 before the start-of-tick point
// is subtracted; for example, a start of (1800, 900) and a point of (101, 50) give a step of (18,
// 0).
void PassView::finish(std::uint32_t u, Vec2 pos) const {
  finish_step(bodies[u], st.scratch.path_steps[u], st.ents.pos[u], pos);
}

void PassView::finish_facing(std::uint32_t u, Vec2 pos) const {
  // The heading is taken from the body's point before finish overwrites it; a zero heading (no
  // movement) leaves both facings as they were.
  if (const Vec2 h = heading_to(bodies[u].pos, pos); h != Vec2{}) {
    st.ents.facing[u] = h;
    bodies[u].facing = h;
  }
  // A carried step is not a walk step, so the walk step is zeroed.
  st.scratch.walk_step[u] = 0;
  finish(u, pos);
}

void PassView::write_walk(std::uint32_t u, const Walk& w, std::int32_t offset) const {
  write_walk_into(st.ents, bodies[u], u, w, offset);
}

bool PassView::pull_water(std::uint32_t u) const {
  const Entities& e = st.ents;
  // Flyers never carry the water flag.
  if (e.flying[u]) return false;
  // Any deploying unit has it; otherwise it holds only under the calibration where the pull stops
  // at water, and only with a nonzero pull.
  return e.deploy_ms[u] > 0 ||
         (st.calib.attract_water_edge == AttractWaterEdge::Client15535PullStops && pull_of(u) != Vec2{});
}

const CardDef& PassView::def(std::uint32_t u) const { return st.combat_db()->card(st.ents.card[u]); }

bool PassView::attacking(std::uint32_t u) const {
  const AttackPhase p = st.ents.attack_phase[u];
  // Under ProgressCredit every non-Idle phase counts; otherwise only Windup does.
  return st.calib.attack_cycle == AttackCycle::ProgressCredit ? p != AttackPhase::Idle : p == AttackPhase::Windup;
}

std::optional<EntityId> PassView::goal_of(std::uint32_t u) const {
  const Entities& e = st.ents;
  std::optional<EntityId> goal = e.target[u];
  // A dead or absent target falls through to the lane's tower, chosen with the lane-doomed mask
  // from scratch.
  if (goal && e.is_live(*goal)) return goal;
  TargetCtx ctx = TargetCtx::of(st, *st.combat_db());
  ctx.lane_doomed = SlotMask{st.scratch.lane_doomed, nullptr};
  return default_tower(ctx, u);
}

bool PassView::in_reach_of(std::uint32_t u, std::uint32_t g) const {
  const Entities& e = st.ents;
  const CardDef& d = def(u);
  // The own radius depends on whether the unit holds a route goal.
  const std::int32_t own = walking_own_radius(st.calib, d, e.route_goal[u].has_value(), e.radius[u]);
  return in_reach(st.calib, e.pos[u], d.range, own, e.pos[g], e.radius[g]);
}

Vec2 PassView::target_centre(std::uint32_t g) const {
  // CreationOrder aims at the body table's point; otherwise the start-of-tick subtile point is
  // truncated to native.
  if (st.calib.goal_target_position == GoalTargetPosition::CreationOrder) return bodies[g].pos;
  return Vec2{st.ents.pos[g].x / 18, st.ents.pos[g].y / 18};
}

std::optional<Vec2> PassView::goal_cell(std::uint32_t u, std::uint32_t g, Vec2 from, Vec2 centre) const {
  const CardDef& d = def(u);
  const std::int32_t own = counted_own_radius(st.calib, d, st.ents.radius[u]);
  // The reach is (range + own) / 18, truncated; for example, 2000 and 700 give 150.
  return goal_cell_within(u, g, from, centre, checked_add(d.range, own) / 18);
}

std::optional<Vec2> PassView::goal_cell_within(std::uint32_t u, std::uint32_t g, Vec2 from, Vec2 centre,
                                               std::int32_t reach) const {
  const Entities& e = st.ents;
  const Calib& c = st.calib;
  const bool flyer = e.flying[u];
  // Buildings are avoided only for a ground goal, and for a flying mover only when the calibration
  // demotes them.
  const bool avoid = !e.flying[g] && (c.flyer_goal_buildings == FlyerGoalBuildings::Demoted || !flyer);
  const bool water = c.flyer_goal_water == FlyerGoalWater::Demoted || !flyer;
  const auto cell = path16402::choose_goal_cell(grid.terrain, grid.occ, from, centre, reach, avoid,
                                                 grid.costs.building, water);
  if (!cell) return std::nullopt;
  return Vec2{cell->col, cell->row};
}

void PassView::plan_from(std::uint32_t u, Vec2 from, std::int32_t col, std::int32_t row) const {
  auto& route = st.ents.route[u];
  // The route is cleared first, so a search that finds nothing leaves it empty.
  route.clear();
  const CardDef& d = def(u);
  // Jump cards and, under PricedWaterNoHop, hovering cards are searched as jumpers.
  const bool jumper = (d.hovering && st.calib.hovering_water_rule == HoveringWaterRule::PricedWaterNoHop) || d.jump;
  const Vec2 own = path16402::mover_cell(grid.terrain, from);
  const auto found = path16402::search(grid.search, own.x, own.y, col, row,
                                       path16402::WalkerCost{&grid.terrain, &grid.occ, jumper, grid.stamp});
  // Indices are row-major; with 18 columns, index 40 is column 4, row 2.
  for (const std::int32_t i : found)
    route.push_back(Arena::cell_centre(st.arena.cell, i % grid.terrain.cols, i / grid.terrain.cols));
}

}  // namespace kobrant::move16402
