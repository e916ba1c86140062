#pragma once
// Where a hero ability puts a unit down as a building would be put: a short search over the
// half-tile grid, in millitiles, away from blocked cells and from buildings and towers.
#include <cstdint>
#include <optional>

#include "arena/arena.hpp"
#include "entity/entities.hpp"

namespace kobrant {

// Whether a live building or crown tower lies strictly within r (millitiles, beside its own
// radius) of q; else, when the extra point counts, whether that point lies strictly within r.
bool building_within_reach(const Entities& ents, Vec2 q, std::int32_t r, std::optional<Vec2> extra,
                           bool extra_counts);

// A free point near p (millitiles) for a footprint of n cells: p itself when its cell is open and
// no building is near, else the first open row of nine toward the side's own end, else p unclamped.
Vec2 free_cell_near(const Arena& arena, const Entities& ents, Team team, Vec2 p, std::int32_t r, std::int32_t n,
                    std::optional<Vec2> extra);

}  // namespace kobrant
