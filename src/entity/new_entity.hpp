/*
 * Plain record of a new entity's starting values, read by Entities::insert.
 */
#pragma once
// What unit creation hands to Entities::insert.
#include <cstdint>
#include <optional>

#include "entity/enums.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

struct NewEntity {
  std::optional<std::int32_t> mass;
  std::int32_t level = 0;
  Vec2 pos;
  std::int32_t hp = 0;
  std::int32_t shield = 0;
  std::int32_t damage = 0;
  std::int32_t death_damage = 0;
  std::int32_t radius = 0;
  std::int32_t speed = 0;
  std::int32_t deploy_ms = 0;
  std::uint32_t spawn_tick = 0;
  std::uint16_t card = 0;
  // insert fails unless this gives team index 0 or 1; Blue faces (0, 256), Red (0, -256).
  Team team = Team::Blue;
  bool flying = false;
  EntityKind kind = EntityKind::Troop;
};

}  // namespace kobrant
