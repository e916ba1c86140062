#pragma once
// Contact under the frame-planned arms. Their planners steer every unit alone, so the Move phase
// settles what the planners ignore: a walk into water slides along one axis, overlapping troops
// are pushed apart, and ground troops are pushed out of buildings.
#include <cstdint>
#include <optional>
#include <span>

#include "arena/arena.hpp"
#include "entity/entities.hpp"
#include "fixed/vec2.hpp"
#include "state/path_grid.hpp"

namespace kobrant::collide {

// A live troop above ground that rides no live mount: the only units separated or pushed out.
bool is_mobile_unit(const Entities& e, std::uint32_t slot);

// A walker that wants to move but stays within a cell of one point for this many ticks is stuck:
// pressed into units, backed by a friend, rocking between two pushes, or in a pocket its own
// buildings close. A cell, not less, so that a walker rocked back and forth by more than half a
// cell counts too. It then walks through every unit and its own side's buildings until it is
// out, so no walker that wants to move stands for good.
inline constexpr std::uint32_t kStallTicks = 40;

inline bool stalled(const Entities& e, std::uint32_t slot) { return e.stall_ticks[slot] >= kStallTicks; }

// Whether a walker overlaps a unit of its layer or, on the ground, its own side's building: what a
// stalled walker passes through, so it stays stalled until it is clear of them.
bool passing_through(const Entities& e, std::span<const Obstacle> obstacles, std::uint32_t slot);

// A stalled walker plans its way out afresh when it first stalls and every kStallTicks after.
inline bool stall_replan(const Entities& e, std::uint32_t slot) {
  return e.stall_ticks[slot] >= kStallTicks && e.stall_ticks[slot] % kStallTicks == 0;
}

// Where a ground unit moving from old_point to new_point (already clamped) stops: new_point when
// it is dry, else the x-only move, else the y-only move, else old_point, or new_point when
// old_point is itself in the water.
Vec2 water_slide(const Arena& arena, Vec2 old_point, Vec2 new_point);

// What the Move phase's water, board edge and building footprints make of a ground walk of a
// body of `radius` from `from` to `to` (arena frame), crowds aside: whether they take most of it
// back (less than half made good, so kept it would be put back tick after tick), and the first
// building that pushes it, `attacked` aside (an index into `obstacles`).
struct WalkKept {
  bool barred = false;
  std::optional<std::size_t> building;
};
WalkKept walk_kept(const Arena& arena, std::span<const Obstacle> obstacles, Vec2 from, Vec2 to, std::int32_t radius,
                   bool red, std::optional<EntityId> attacked = std::nullopt, bool through_own = false);

// Whether an entry of the arena-frame obstacle list is a building or tower of the walker's side.
inline bool own_obstacle(const Obstacle& o, bool red) { return o.slot >= 0 && o.friendly != red; }

}  // namespace kobrant::collide
