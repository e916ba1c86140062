#pragma once
// The frame-planned path models: one stateless planner and steering rule per model code, and
// the request each unit hands them. Points are in the mover's own frame.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arena/arena.hpp"
#include "calib/calib.hpp"
#include "entity/entity_id.hpp"
#include "entity/enums.hpp"
#include "fixed/vec2.hpp"
#include "state/path_grid.hpp"

namespace kobrant {

class BattleState;

struct NavRequest {
  // The unit's target when it is not a troop: the building it attacks is no obstacle.
  std::optional<EntityId> ignore;
  Vec2 pos;
  Vec2 target_pos;
  std::int32_t radius = 0;
  std::int32_t sight_range = 0;
  std::int32_t speed = 0;
  std::int32_t reach = 0;
  Team team = Team::Blue;
  bool flying = false;
  bool target_flying = false;
  bool jumper = false;
};

// What the models read besides the request: the arena and the mover's side's buildings, in
// that side's own frame.
struct PlanContext {
  const Arena& arena;
  std::span<const Obstacle> obstacles;
};

struct Pathfinder {
  // Never empty; its last point is the request's target_pos.
  std::vector<Vec2> (*plan)(const PlanContext&, const NavRequest&);
  // The point to walk at this leg.
  Vec2 (*steer)(const PlanContext&, const NavRequest&, Vec2 waypoint);
};

const Pathfinder& pathfinder_for(PathModel model);

// The request of unit s walking to g (both live slots), with the given speed and reach, and
// the context of s's side.
NavRequest nav_request(const BattleState& st, std::uint32_t s, std::uint32_t g, std::int32_t speed,
                       std::int32_t reach);
PlanContext plan_context(const BattleState& st, Team team);

namespace path {

std::vector<Vec2> lane_flow_plan(const PlanContext& ctx, const NavRequest& req);
Vec2 lane_flow_steer(const PlanContext& ctx, const NavRequest& req, Vec2 waypoint);
std::vector<Vec2> grid_astar_plan(const PlanContext& ctx, const NavRequest& req);
std::vector<Vec2> diagonal_plan(const PlanContext& ctx, const NavRequest& req);

}  // namespace path

}  // namespace kobrant
