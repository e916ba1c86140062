#pragma once
// Where a container that fell on a point lets its units out.
#include "entity/enums.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

class BattleState;

// The point the members of a container of `team` that fell on `at` are laid around (subtiles).
// Without the calibrated contact push it is `at` itself; with it, the ground bodies covering the
// point push it once, as they would a body of no radius and no mass, at most 150 native units.
Vec2 container_burst_point(const BattleState& st, Team team, Vec2 at);

}  // namespace kobrant
