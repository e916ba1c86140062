#pragma once
// The walk step of a unit's turn in the move pass.
#include <cstdint>

#include "arena/arena.hpp"
#include "fixed/vec2.hpp"
#include "move/contact.hpp"

namespace kobrant::move16402 {

// The step of length min(speed, distance, 250) turned by the offset, plus the contact mean and
// the extra pull, written once through the grid clamp. A negative speed steps backward.
// A unit standing on its aim takes no step of its own, so it works out no length and no turn,
// and with nothing pushing it, it stays where it is without the clamp.
Walk walk_to(Vec2 pos, Vec2 aim, std::int32_t speed, bool set_dir, Contact& contact, Vec2 seg, bool water,
             const Arena& arena, std::int32_t cols, std::int32_t rows, Vec2 extra);

}  // namespace kobrant::move16402
