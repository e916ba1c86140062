#pragma once
// What the tests of evolved units made by the Spawn phase queue and build: an entry as a play
// would queue it, and a barrage of bombs whose shot hits ground units.
#include <optional>
#include <vector>

#include "combat_support.hpp"

namespace kobrant::combat_test {

inline PendingSpawn queued(const Board& b, Team team, const char* name, Vec2 at,
                           std::optional<std::int32_t> deploy_ms = std::nullopt) {
  PendingSpawn e;
  e.team = team;
  e.card = b.row(name);
  e.level = 11;
  e.pos = at;
  e.deploy_ms = deploy_ms;
  return e;
}

inline BarrageDef ground_barrage(std::vector<BarrageBomb> bombs, std::int32_t damage) {
  BarrageDef d;
  d.bombs = std::move(bombs);
  shape::Projectile p;
  p.speed = 1;
  SpellHit hit;
  hit.damage = damage;
  hit.radius = 45000;
  hit.hits_ground = true;
  p.hit = hit;
  d.shot.shape = p;
  return d;
}

}  // namespace kobrant::combat_test
