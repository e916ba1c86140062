#pragma once
// The frame-planned walk's unit avoidance: where a walking unit aims to pass the nearest unit
// in its way. Points are in the walker's own frame.
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "arena/arena.hpp"
#include "entity/entity_id.hpp"
#include "fixed/vec2.hpp"
#include "state/path_grid.hpp"
#include "state/scratch.hpp"

namespace kobrant::path {

// Ties between units are broken by (spawn tick, card, level, hitpoints, team number), in that
// order.
using UnitKey = std::tuple<std::uint32_t, std::uint16_t, std::int32_t, std::int32_t, std::uint32_t>;

inline UnitKey key_of(const FrameNeighbour& n) { return {n.spawn_tick, n.card, n.level, n.hp, n.team_seq}; }

struct Walker {
  Vec2 cur;
  std::int32_t radius = 0;
  std::int32_t speed = 0;
  bool flying = false;
  UnitKey key;
};

// The point the walker aims at instead of `steer` to pass the nearest neighbour blocking its
// next stretch; `steer` itself when nothing blocks. A ground walker does not aim at a side that
// lies in one of `buildings` (its own frame), widened by its radius, but the one it attacks.
Vec2 avoid_aim(const Arena& arena, const Walker& w, Vec2 steer, std::span<const FrameNeighbour> neighbours,
               std::span<const Obstacle> buildings = {}, std::optional<EntityId> attacked = std::nullopt);

}  // namespace kobrant::path
