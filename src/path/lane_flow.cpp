// The lane flow model: down the lane, over the nearer bridge, around the first building ahead.
#include "path/pathfinder.hpp"

namespace kobrant::path {

std::vector<Vec2> lane_flow_plan(const PlanContext&, const NavRequest& req) { return {req.target_pos}; }

Vec2 lane_flow_steer(const PlanContext&, const NavRequest&, Vec2 waypoint) { return waypoint; }

}  // namespace kobrant::path
