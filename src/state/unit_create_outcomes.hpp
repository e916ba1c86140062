#pragma once
// Units a projectile or a scheduled area leaves at a point, recorded while the Projectile phase
// steps its lists and queued when it applies them.
#include <cstdint>
#include <optional>

#include "card/spell_def.hpp"
#include "entity/entity_id.hpp"

namespace kobrant {

// The units a projectile releases at its landing point (absolute subtiles).
struct LandingSpawn {
  std::optional<std::int32_t> deploy_ms;
  std::int32_t level = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t count = 0;
  std::uint16_t card = 0;    // the unit's row
  std::uint16_t source = 0;  // the row the units come from
  std::uint8_t team = 0;
};

// A unit a scheduled area puts down at an offset from the unit at (x, y). Mode 0 and 1 release it
// (0 with an acquisition delay); mode 2 queues it for the next Spawn phase as it is.
struct PointSpawn {
  SpawnOffset offset;
  std::optional<std::int32_t> deploy_ms;
  std::int32_t level = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t card = 0;
  std::uint16_t source = 0;
  std::uint8_t team = 0;
  std::uint8_t mode = 0;
};

// A unit a Clone hit, to be copied at the end of the Reap.
struct CloneMark {
  EntityId unit;
  std::int32_t level = 0;  // the Clone's
  std::uint16_t card = 0;  // the Clone's row
};

}  // namespace kobrant
