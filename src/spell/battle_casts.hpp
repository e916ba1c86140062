#pragma once
// Where the battle puts spells down outside the spell pass: a played spell card, a new unit's
// deploy projectile and deploy or spawn area, and what a dying unit leaves behind.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "state/battle_state.hpp"

namespace kobrant::spell {

// The Spawn phase's cast of a queued spell card, and of its evolution's decoy.
void cast_queued(BattleState& st, const PendingSpawn& e);

// A unit the Spawn phase just made: first its deploy projectile, and, once its entry is written,
// its deploy area with the deploy time that area adds.
void deploy_projectile(BattleState& st, const PendingSpawn& e);
void after_spawn(BattleState& st, const PendingSpawn& e, std::uint32_t slot);

// A fresh unit's spawn area effect, cast at its point.
std::expected<void, std::string> cast_spawn_area(BattleState& st, std::uint32_t slot, bool fresh);

// A dying unit's death bomb: a fused spell at its point (moved by an evolved barrel's offset).
void lay_death_bomb(BattleState& st, std::uint32_t dying, CardRow bomb_row, std::int32_t level);

// The death areas, then the death projectiles, of a wave of the Reap.
void reap_death_spells(BattleState& st, std::span<const EntityId> wave);

}  // namespace kobrant::spell
