#pragma once
// The trace-fitted 2026 walk: its goal-set planner over the arena's cells and the integer laws
// of its step (heading, step, goal cell, waypoint test, stomp pause). Points are in subtiles, in
// the mover's own frame.
#include <cstdint>
#include <vector>

#include "arena/arena.hpp"
#include "calib/calib.hpp"
#include "fixed/vec2.hpp"
#include "path/pathfinder.hpp"
#include "state/path_grid.hpp"
#include "state/scratch.hpp"

namespace kobrant::path2026 {

struct Cell {
  std::int32_t col = 0;
  std::int32_t row = 0;
  friend constexpr bool operator==(Cell, Cell) = default;
};

// Sentinels of the per-request cost field; OCCLUDED is entered inside the goal set only.
inline constexpr std::int32_t kImpassable = -1;
inline constexpr std::int32_t kOccluded = -2;

Cell cell_of(const Arena& arena, Vec2 p);
Vec2 cell_centre(const Arena& arena, std::int32_t cell_index);

// A direction of length about 256, from the vector's 18-subtile units.
Vec2 heading256(Vec2 v);
// One tick's step along dir, whole 18-subtile units per axis, each truncated toward zero.
Vec2 step_delta(std::int32_t speed, Vec2 dir);
// The goal cell of a ground walk toward t (half: the target's radius; reach: the mover's).
Cell reach_cell(const Arena& arena, Vec2 p, Vec2 t, std::int32_t half, std::int32_t reach);
// Whether p has reached aim: straight distance, or the distance left along the segment.
bool within_reach(bool straight, std::int32_t radius, Vec2 aim, Vec2 p, Vec2 seg);

struct StompStep {
  std::int32_t clock = 0;
  bool paused = false;
};
StompStep stomp_clock_step(std::int32_t clock, std::int32_t advance, std::int32_t stop, std::int32_t wait);
bool stomp_paused(std::int32_t tick_ms, std::int32_t stop, std::int32_t wait, std::uint32_t k);

struct HeuristicWeights {
  std::int32_t straight = 0;
  std::int32_t diagonal = 0;
};
HeuristicWeights heuristic_weights(const Calib& calib);
// Turns h (0 in goal cells, 536870911 elsewhere, row-major) into the chamfer distance from the
// goal cells.
void goal_set_heuristic(std::int32_t cols, std::int32_t rows, HeuristicWeights w, std::vector<std::int32_t>& h);

// Plans the request's route into `route` (cell centres, goal first, the start cell left out)
// and tells whether a goal was found; `arrays` are working space only.
bool plan_cells(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& arrays,
                std::vector<Vec2>& route);
// The route the walk takes: plan_cells' route whenever that finds one. Where it finds none (a goal
// set walled in by no-deploy cells, a start in a no-deploy pocket or in the river), the route
// that crosses the fewest of the cells it bars, then the cheapest: no-deploy and boxed cells
// priced as plain ground, water entered only from water. Not found only when no such way exists.
bool plan_route(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& arrays,
                std::vector<Vec2>& route);

}  // namespace kobrant::path2026
