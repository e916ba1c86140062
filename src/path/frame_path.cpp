// The frame-planned arm: each unit plans through its model and walks one tick along its route.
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

}  // namespace

const Pathfinder& pathfinder_for(PathModel model) {
  const auto k = static_cast<std::size_t>(model);
  if (k >= std::size(kPathfinders)) internal_failure("internal error: no pathfinder for path model " + std::to_string(k));
  return kPathfinders[k];
}

void BattleState::phase_path() { internal_failure("internal error: the frame-planned arm is not built"); }

}  // namespace kobrant
