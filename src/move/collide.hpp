#pragma once
// Contact under the frame-planned arms. Their planners steer every unit alone, so the Move phase
// settles what the planners ignore: a walk into water slides along one axis, overlapping troops
// are pushed apart, and ground troops are pushed out of buildings.
#include <cstdint>
#include <optional>
#include <span>

#include "arena/arena.hpp"
#include "calib/calib.hpp"
#include "entity/entities.hpp"
#include "fixed/vec2.hpp"
#include "state/path_grid.hpp"

namespace kobrant::collide {

// A live troop above ground that rides no live mount: the only units separated or pushed out.
bool is_mobile_unit(const Entities& e, std::uint32_t slot);

// A walker that wants to move but makes no way toward its goal for this many ticks is stuck:
// pressed into units, backed by a friend, rocking between two pushes, circling or shuttling
// between two plans, or in a pocket its own buildings close. Its way is measured as what is left
// of the walk to its goal (`way_left`), so a walker that laps a loop, however wide, makes none,
// while one that goes round a building or the river, slowed or knocked back, still does. Long
// enough that a crowd that holds a walker for a moment does not stall it, nor a slowed Giant
// going round a building away from its bridge (about 100 ticks without gain). A stuck walker then
// walks through its own side's units and buildings, and through foes it does not fight, until it
// is out, so no walker that wants to move stands for good: a foe in a fight with it holds it only
// until the fight ends.
inline constexpr std::uint32_t kStallTicks = 120;

inline bool stalled(const Entities& e, std::uint32_t slot) { return e.stall_ticks[slot] >= kStallTicks; }

// What is left of a walk from p to g: straight, or for a ground walker that must cross the river,
// over a bridge, to the bridge's far end and on. Under lane flow the bridge of p's half, the one
// that model walks to; under the other arms the one of the shorter way. The stall count measures
// both ends of a comparison over the way of the later point.
std::int64_t way_left(const Arena& arena, PathModel model, bool flying, Vec2 p, Vec2 g);

// The way a walker makes before its count starts again: a cell.
inline std::int64_t way_made(const Arena& arena) { return arena.cell; }

// How far on its way from where it stalled a stuck walker must come to be out of what held it,
// whatever units it still overlaps: past a unit of the largest body, by a cell. A walker that made
// a cell of its way and is clear of what it passes through is out as well. Let go while it still
// overlaps units, it leaves them (`stall_leaving`): the separation parts them at walking pace.
inline constexpr std::int64_t kWayOut = 36000;

// Whether a stuck walker passes through unit j: one of its own side, or a foe that neither of the
// two fights. A foe at the edge of its target's reach, pushed out of it by the walker every tick,
// never strikes and never gives way, so the two would stand for good; a fighter stays solid, so
// that it never swings at a foe deep inside it.
bool passes(const Entities& e, std::uint32_t walker, std::uint32_t j);

// Whether a ground walker overlaps one of its own side's buildings or crown towers.
bool in_own_building(const Entities& e, std::span<const Obstacle> obstacles, std::uint32_t slot);

// Whether a walker overlaps a unit of its layer it passes through or, on the ground, its own
// side's building: what a stalled walker passes through.
bool passing_through(const Entities& e, std::span<const Obstacle> obstacles, std::uint32_t slot);

// The walking pace of a pair: the quicker of the two walks a tick. An ordinary contact overlaps no
// deeper before the tick's walks. What a stalled or leaving walker passed into, deeper than that, the
// separation parts no faster, and two units that lay that deep do not give way to their right.
inline std::int64_t pace(const Entities& e, std::uint32_t i, std::uint32_t j) {
  return std::max<std::int64_t>({e.speed[i], e.speed[j], 1});
}

// Whether a unit overlaps another of its layer deeper than their walking pace, one the separation
// parts from it and a stall let it into (the last separation's `stall_through`): what a walker let
// go from its stall, or one a foe it passed through turned on, still has to leave.
bool deep_inside(const Entities& e, std::uint32_t slot);

// Whether the separation may part units i and j at walking pace: one of them stalled (and the other
// solid to it: a foe that turned on it while they overlapped), or leaving what it passed through.
// Only a pair the last separation left passing or held so (`stall_through`), and only as deep as
// they lay before the tick's walks, past a contact: the rest is parted whole.
inline bool parted_slowly(const Entities& e, std::uint32_t i, std::uint32_t j) {
  return stalled(e, i) || stalled(e, j) || e.stall_leaving[i] || e.stall_leaving[j];
}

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
inline bool own_obstacle(const Obstacle& o, bool red) { return o.owned_by(red); }

}  // namespace kobrant::collide
