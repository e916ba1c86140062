#pragma once
// Pushes that spells and other phases share: who may be pushed, the knock a push makes under the
// battle's knockback law, and where a displaced ground unit comes to rest.
#include <cstdint>
#include <span>
#include <vector>

#include "arena/arena.hpp"
#include "state/battle_state.hpp"

namespace kobrant::spell {

// A kind with the low bit set pushes even a unit whose card ignores pushback.
bool pushable(const BattleState& st, std::uint32_t slot, std::uint8_t kind);
bool pushable(const Entities& e, const CardDb* db, const Calib& calib, std::uint32_t slot, std::uint8_t kind);

// The vector of length `strength` along (dx, dy); (dx, dy) must not be zero.
Vec2 displacement_along(std::int64_t dx, std::int64_t dy, std::int32_t strength);

// Appends at most one knock away from the source point (subtiles).
void push_from(const BattleState& st, Team caster, std::uint32_t slot, Vec2 source, std::int32_t strength,
               std::uint8_t kind, bool now, std::vector<Knock>& knocks);
// The same for a caller that holds the pieces rather than the battle (the combat passes).
void push_from(const Entities& e, const CardDb* db, const Calib& calib, Team caster, std::uint32_t slot, Vec2 source,
               std::int32_t strength, std::uint8_t kind, bool now, std::vector<Knock>& knocks);

// Where a unit displaced from old_point to new_point rests: clamped to the arena, and for a ground
// unit pushed out of the buildings and off water; old_point when no such place is found. With
// through_own (a stalled walker, which walks through them), its own side's buildings and towers
// are passed over: pushed out of one, it would be thrown out in one tick.
Vec2 settle(const Arena& arena, std::span<const Obstacle> obstacles, Team side, std::int32_t radius, bool flying,
            Vec2 old_point, Vec2 new_point, bool through_own = false);

}  // namespace kobrant::spell
