#pragma once
// Points of units put down outside a deploy: riders on an arc behind their mount, the
// members of a death spawn, and the point of a scheduled spawn. Pure: the battle state
// passes the calibration laws and card values these read.
#include <cstdint>
#include <optional>
#include <vector>

#include "arena/arena.hpp"
#include "arena/laws.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

// The mount's rider block as the arc needs it.
struct RiderArc {
  std::int32_t number = 1;  // riders carried
  std::int32_t radius = 0;  // arc radius, subtiles
};

// Rider k's offset from the mount; none under the mount-centre law or without a rider block.
std::optional<Vec2> rider_arc_offset(arena_laws::RiderOffsetLaw law, const std::optional<RiderArc>& attach,
                                     std::int32_t shift_deg, std::int32_t span_deg, std::int32_t k,
                                     Vec2 facing);

struct DeathSpawnShape {
  Vec2 direction;  // the dying unit's direction, possibly (0, 0)
  std::int32_t count = 1;
  std::int32_t grid_radius = 0;  // the spawned unit's collision radius
  std::int32_t angle_shift = 0;
  std::int32_t radius = 0;
  bool flying = false;
  bool slide_ring = false;
  bool own_frame_ring = false;
};

struct DeathSpawnLaws {
  arena_laws::DeathSlideBirth slide_birth = arena_laws::DeathSlideBirth::StepTowardEnd;
  arena_laws::DeathSpawnLayout layout = arena_laws::DeathSpawnLayout::FacingRingRounded;
  arena_laws::DeathSpawnRingOrder ring_order = arena_laws::DeathSpawnRingOrder::ClientOneStepOn;
  // One death-slide step from `from` toward `to` (native units); needed for StepTowardEnd.
  Vec2 (*slide_step)(Vec2 from, Vec2 to) = nullptr;
};

std::vector<Vec2> death_spawn_points(const Arena& arena, const DeathSpawnLaws& laws, int team,
                                     Vec2 at, const DeathSpawnShape& shape);

struct ScheduledPointLaws {
  arena_laws::RelativeSpawnOffset relative = arena_laws::RelativeSpawnOffset::HalfTileOwnerLeft;
  arena_laws::TeamYDirection team_y = arena_laws::TeamYDirection::AgainstForward;
  arena_laws::ScheduledSpawnInvalidPoint invalid = arena_laws::ScheduledSpawnInvalidPoint::ClampKeepWater;
};

Vec2 scheduled_point(const Arena& arena, const ScheduledPointLaws& laws, int team, Vec2 at,
                     SpawnOffset offset, bool no_eject);
Vec2 free_point_near(const Arena& arena, const ScheduledPointLaws& laws, int team, Vec2 at,
                     bool eject);

}  // namespace kobrant
